; Counts on PORTB, one step about every 200 ms, on any part TOLVIK knows
; (PIC16F87X, 87XA, 88x, 87/88, 62xA and the 16F84A) with a 4 MHz crystal
; (gpasm -p picks the part). The file fills every region a programmer
; writes, up to the part's own limits: the first and the last word of
; program memory, the ID locations, every byte of data EEPROM, and the
; configuration word or words.
#ifdef __16F870
        #include <p16f870.inc>
#define FAMILY_87X
LASTWORD EQU    0x07FF
LASTBYTE EQU    0x3F
#endif
#ifdef __16F871
        #include <p16f871.inc>
#define FAMILY_87X
LASTWORD EQU    0x07FF
LASTBYTE EQU    0x3F
#endif
#ifdef __16F872
        #include <p16f872.inc>
#define FAMILY_87X
LASTWORD EQU    0x07FF
LASTBYTE EQU    0x3F
#endif
#ifdef __16F873
        #include <p16f873.inc>
#define FAMILY_87X
LASTWORD EQU    0x0FFF
LASTBYTE EQU    0x7F
#endif
#ifdef __16F874
        #include <p16f874.inc>
#define FAMILY_87X
LASTWORD EQU    0x0FFF
LASTBYTE EQU    0x7F
#endif
#ifdef __16F876
        #include <p16f876.inc>
#define FAMILY_87X
LASTWORD EQU    0x1FFF
LASTBYTE EQU    0xFF
#endif
#ifdef __16F877
        #include <p16f877.inc>
#define FAMILY_87X
LASTWORD EQU    0x1FFF
LASTBYTE EQU    0xFF
#endif
#ifdef __16F873A
        #include <p16f873a.inc>
#define FAMILY_87X
LASTWORD EQU    0x0FFF
LASTBYTE EQU    0x7F
#endif
#ifdef __16F874A
        #include <p16f874a.inc>
#define FAMILY_87X
LASTWORD EQU    0x0FFF
LASTBYTE EQU    0x7F
#endif
#ifdef __16F876A
        #include <p16f876a.inc>
#define FAMILY_87X
LASTWORD EQU    0x1FFF
LASTBYTE EQU    0xFF
#endif
#ifdef __16F877A
        #include <p16f877a.inc>
#define FAMILY_87X
LASTWORD EQU    0x1FFF
LASTBYTE EQU    0xFF
#endif
#ifdef __16F882
        #include <p16f882.inc>
#define FAMILY_88X
LASTWORD EQU    0x07FF
LASTBYTE EQU    0x7F
#endif
#ifdef __16F883
        #include <p16f883.inc>
#define FAMILY_88X
LASTWORD EQU    0x0FFF
LASTBYTE EQU    0xFF
#endif
#ifdef __16F884
        #include <p16f884.inc>
#define FAMILY_88X
LASTWORD EQU    0x0FFF
LASTBYTE EQU    0xFF
#endif
#ifdef __16F886
        #include <p16f886.inc>
#define FAMILY_88X
LASTWORD EQU    0x1FFF
LASTBYTE EQU    0xFF
#endif
#ifdef __16F887
        #include <p16f887.inc>
#define FAMILY_88X
LASTWORD EQU    0x1FFF
LASTBYTE EQU    0xFF
#endif
#ifdef __16F87
        #include <p16f87.inc>
#define FAMILY_87_88
LASTWORD EQU    0x0FFF
LASTBYTE EQU    0xFF
#endif
#ifdef __16F88
        #include <p16f88.inc>
#define FAMILY_87_88
LASTWORD EQU    0x0FFF
LASTBYTE EQU    0xFF
#endif
#ifdef __16F627A
        #include <p16f627a.inc>
#define FAMILY_62XA
LASTWORD EQU    0x03FF
LASTBYTE EQU    0x7F
#endif
#ifdef __16F628A
        #include <p16f628a.inc>
#define FAMILY_62XA
LASTWORD EQU    0x07FF
LASTBYTE EQU    0x7F
#endif
#ifdef __16F648A
        #include <p16f648a.inc>
#define FAMILY_62XA
LASTWORD EQU    0x0FFF
LASTBYTE EQU    0xFF
#endif
#ifdef __16F84A
        #include <p16f84a.inc>
#define FAMILY_84A
LASTWORD EQU    0x03FF
LASTBYTE EQU    0x3F
#endif
#ifdef FAMILY_87X
        ; Names every part of the 87X and 87XA knows.
        __CONFIG _CP_OFF & _DEBUG_OFF & _WRT_OFF & _CPD_OFF & _LVP_OFF & _BOREN_OFF & _PWRTE_ON & _WDT_OFF & _XT_OSC
#endif
#ifdef FAMILY_88X
        __CONFIG _CONFIG1, _DEBUG_OFF & _LVP_OFF & _FCMEN_OFF & _IESO_OFF & _BOR_OFF & _CPD_OFF & _CP_OFF & _MCLRE_ON & _PWRTE_ON & _WDT_OFF & _XT_OSC
        __CONFIG _CONFIG2, _WRT_OFF & _BOR21V
#endif
#ifdef FAMILY_87_88
        __CONFIG _CONFIG1, _CP_OFF & _CCP1_RB0 & _DEBUG_OFF & _WRT_PROTECT_OFF & _CPD_OFF & _LVP_OFF & _BODEN_OFF & _MCLR_ON & _PWRTE_ON & _WDT_OFF & _XT_OSC
        __CONFIG _CONFIG2, _IESO_OFF & _FCMEN_OFF
#endif
#ifdef FAMILY_62XA
        __CONFIG _CP_OFF & _CPD_OFF & _LVP_OFF & _BOREN_OFF & _MCLRE_ON & _PWRTE_ON & _WDT_OFF & _XT_OSC
#endif
#ifdef FAMILY_84A
        __CONFIG _CP_OFF & _PWRTE_ON & _WDT_OFF & _XT_OSC
#endif
        __IDLOCS 0x1987             ; IDs 0x0001, 0x0009, 0x0008, 0x0007
        errorlevel -302             ; TRISB is reached through BANKSEL

#ifdef FAMILY_84A
COUNT1  EQU     0x0C                ; the 84A's RAM, 0x0C..0x4F, is seen from both banks
COUNT2  EQU     0x0D
#else
COUNT1  EQU     0x70                ; 0x70..0x7F are seen from every bank
COUNT2  EQU     0x71
#endif

        org     0x0000
        goto    start

        org     0x0004
isr:    retfie

start:  banksel TRISB
        clrf    TRISB               ; every pin of PORTB an output
        banksel PORTB
        clrf    PORTB
count:  incf    PORTB, F
        call    delay
        goto    count

; About 200 ms at 1 us per instruction cycle.
delay:  movlw   0xFF
        movwf   COUNT1
outer:  movlw   0xFF
        movwf   COUNT2
inner:  decfsz  COUNT2, F
        goto    inner
        decfsz  COUNT1, F
        goto    outer
        return

        org     LASTWORD            ; the last word the part has
        retlw   0x5A

        ; Data EEPROM, every byte of it: an org inside data EEPROM would
        ; not land where the HEX layout puts the byte, so the bytes run on
        ; from the first.
        org     0x2100
BYTE = 0
        while BYTE <= LASTBYTE
        de      (BYTE ^ 0x5A) & 0x7F   ; never 0xFF, which reads as erased
BYTE = BYTE + 1
        endw
        end
