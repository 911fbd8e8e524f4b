#pragma once

#include <QToolButton>

namespace tolvik {

// A tool-bar button that shows its picture at the picture's own size,
// centred, however little room the style's margins leave: the small buttons
// are barely larger than their pictures, and a picture scaled to the rest
// would come out smaller, higher and blurred. On a scaled screen the
// picture drawn for that scale is used.
class TSpeedButton final : public QToolButton {
    Q_OBJECT

public:
    TSpeedButton(QWidget* parent, int pictureSize);

    // Where the picture goes, in the button's own coordinates.
    QRect PicturePlace() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int PictureSize;
};

} // namespace tolvik
