; The fixture of the golden line traces. golden.hex is this file as gpasm
; assembles it, with its records moved out of address order: the table first,
; the configuration word in the middle.
    processor p16f877a
    include <p16f877a.inc>
    __config _HS_OSC & _WDT_OFF & _PWRTE_ON & _LVP_OFF
    org 0x0010
table:
    retlw 0x12
    retlw 0x34
    retlw 0x56
    org 0x0000
    goto start
    org 0x0004
start:
    bsf STATUS, RP0
    clrf TRISB
    bcf STATUS, RP0
loop:
    call table
    movwf PORTB
    goto loop
    end
