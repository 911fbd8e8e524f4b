#include "app/SpeedButton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace tolvik {

TSpeedButton::TSpeedButton(QWidget* parent, int pictureSize)
    : QToolButton(parent), PictureSize(pictureSize) {
    setIconSize(QSize(pictureSize, pictureSize));
}

QRect TSpeedButton::PicturePlace() const {
    QRect place((width() - PictureSize) / 2, (height() - PictureSize) / 2, PictureSize,
                PictureSize);
    if (isDown())
        place.translate(1, 1);
    return place;
}

void TSpeedButton::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style draws the button's face and frame only.
    option.icon = QIcon();
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    const QPixmap picture = icon().pixmap(QSize(PictureSize, PictureSize), devicePixelRatioF(),
                                          isEnabled() ? QIcon::Normal : QIcon::Disabled);
    painter.drawPixmap(PicturePlace(), picture);
}

} // namespace tolvik
