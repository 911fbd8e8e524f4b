; Runs a light along PORTB, one step about every 200 ms, from a pattern kept
; in data EEPROM: the bytes from address 0 up to the first 0, over and over.
; For a PIC16F877 or PIC16F877A (gpasm -p picks which) with a 4 MHz crystal.
; Besides program memory and the configuration word, the file holds ID
; locations (0x4000 in the HEX file) and data EEPROM (0x4200, one byte per
; word), so it exercises every region a programmer writes.
#ifdef __16F877A
        #include <p16f877a.inc>
        __CONFIG _CP_OFF & _DEBUG_OFF & _WRT_OFF & _CPD_OFF & _LVP_OFF & _BOREN_OFF & _PWRTE_ON & _WDT_OFF & _XT_OSC
        __IDLOCS 0x877A             ; IDs 0x0008, 0x0007, 0x0007, 0x000A
#else
        #include <p16f877.inc>
        __CONFIG _CP_OFF & _DEBUG_OFF & _WRT_ENABLE_OFF & _CPD_OFF & _LVP_OFF & _BODEN_OFF & _PWRTE_ON & _WDT_OFF & _XT_OSC
        __IDLOCS 0x0877             ; IDs 0x0000, 0x0008, 0x0007, 0x0007
#endif
        errorlevel -302             ; the EEPROM registers are reached through BANKSEL

INDEX   EQU     0x70                ; 0x70..0x7F are seen from every bank
COUNT1  EQU     0x71
COUNT2  EQU     0x72

        org     0x0000
        goto    start

        org     0x0004
isr:    retfie

start:  banksel TRISB
        clrf    TRISB               ; every pin of PORTB an output
again:  clrf    INDEX
show:   movf    INDEX, W
        banksel EEADR
        movwf   EEADR
        banksel EECON1
        bcf     EECON1, EEPGD       ; data EEPROM, not program memory
        bsf     EECON1, RD
        banksel EEDATA
        movf    EEDATA, W
        btfsc   STATUS, Z
        goto    again               ; a 0 ends the pattern
        banksel PORTB
        movwf   PORTB
        call    delay
        incf    INDEX, F
        goto    show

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

        org     0x2100              ; data EEPROM
        de      0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80
        de      0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0
        end
