; Counts on PORTB, one step about every 200 ms, on any PIC16F87X or
; PIC16F87XA part with a 4 MHz crystal (gpasm -p picks the part). The file
; fills every region a programmer writes, up to the part's own limits: the
; first and the last word of program memory, the ID locations, every byte
; of data EEPROM, and the configuration word.
#ifdef __16F870
        #include <p16f870.inc>
LASTWORD EQU    0x07FF
LASTBYTE EQU    0x3F
#endif
#ifdef __16F871
        #include <p16f871.inc>
LASTWORD EQU    0x07FF
LASTBYTE EQU    0x3F
#endif
#ifdef __16F872
        #include <p16f872.inc>
LASTWORD EQU    0x07FF
LASTBYTE EQU    0x3F
#endif
#ifdef __16F873
        #include <p16f873.inc>
LASTWORD EQU    0x0FFF
LASTBYTE EQU    0x7F
#endif
#ifdef __16F874
        #include <p16f874.inc>
LASTWORD EQU    0x0FFF
LASTBYTE EQU    0x7F
#endif
#ifdef __16F876
        #include <p16f876.inc>
LASTWORD EQU    0x1FFF
LASTBYTE EQU    0xFF
#endif
#ifdef __16F877
        #include <p16f877.inc>
LASTWORD EQU    0x1FFF
LASTBYTE EQU    0xFF
#endif
#ifdef __16F873A
        #include <p16f873a.inc>
LASTWORD EQU    0x0FFF
LASTBYTE EQU    0x7F
#endif
#ifdef __16F874A
        #include <p16f874a.inc>
LASTWORD EQU    0x0FFF
LASTBYTE EQU    0x7F
#endif
#ifdef __16F876A
        #include <p16f876a.inc>
LASTWORD EQU    0x1FFF
LASTBYTE EQU    0xFF
#endif
#ifdef __16F877A
        #include <p16f877a.inc>
LASTWORD EQU    0x1FFF
LASTBYTE EQU    0xFF
#endif
        ; Names every part of both families knows.
        __CONFIG _CP_OFF & _DEBUG_OFF & _WRT_OFF & _CPD_OFF & _LVP_OFF & _BOREN_OFF & _PWRTE_ON & _WDT_OFF & _XT_OSC
        __IDLOCS 0x1987             ; IDs 0x0001, 0x0009, 0x0008, 0x0007
        errorlevel -302             ; TRISB is reached through BANKSEL

COUNT1  EQU     0x70                ; 0x70..0x7F are seen from every bank
COUNT2  EQU     0x71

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
