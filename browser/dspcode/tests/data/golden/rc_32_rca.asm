; rca.asm

	.cdecls C,NOLIST, "configure.h"
	.include  "configure.inc"
	.if(TFA >0)
		.global _sinGenVars
		.global _vsig
	.endif
    .global _rc
    .sect  "ramfuncs"
    .global  _rc_Coefi
    .global  _rc_Statei
	;	see analog pin assignment is isr.c and solar1t.dwg
	.define   0x000B00/64,ADCBUF
	.define   0x00,VIN1
	.define   0x03,VIN2
	.define   0x02,VOUT1
	.define   0x01,VOUT2

	;	see ADC_RESULT loc in DSP2802x_Headers_nonBIOS.cmd
	;	and CMPA offset in spruge9.pdf Table 1-1
	.define   0x09,PWM
	.define   0x006800/64,PWM1
	.define   0x006840/64,PWM2
	.define   0x006880/64,PWM3
	.define   0x0068C0/64,PWM4


_rc:

    MOVL    XAR4,  #_rc_Statei           ; XAR4 = &state pointer
    MOVL    XAR7, #_rc_Coefi            ; XAR7 = &coef pointer

; User manages vin

    rc_vin _rc_Statei,4

	.if(TFA >0) ; TFA has the scaling bits for right shift
		MOVL	XAR5,	#(_sinGenVars+1)
		MOV		AH,	*XAR5
		ASR		AH,#TFA 
		ADD		AL,AH	
		MOVL	XAR5,	#_vsig
		MOV		*XAR5, AL
	.endif

    MOV      *+XAR4[0],     AL     ;save to pState = zi1

; Solve the matrix
;        accumA=0;
    ZAPA

;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A23     state = vin
    MAC P, *+XAR4[2],    *XAR7++

;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A24     state = zo1
    MAC P, *+XAR4[3],    *XAR7++
    ADDL ACC,    P

    MOV   T,  #14
    ASRL    ACC,     T

    MOV   AR3,  AL

;        clr A;
    ZAPA

;        *pState--; //Coef =  A13    state = vin
;        *pState = (intd)(accumA);     // state = out

    MOV *+XAR4[1],    AR3

;        accumB += (long)(*pCoef++) * *pState--; //Coef =  A12    state = out
    MAC P, *+XAR4[1],    *XAR7++

    ADDL ACC,    P

    MOV   T,  #14
    ASRL    ACC,     T

;        *pState = (intd)(accumB ));     // state = zi1
    MOV *+XAR4[0],    AL

; propagate states
;        rc_Statei.zo1 = rc_Statei.zi1;
    MOV AH, *+XAR4[0]
    MOV *+XAR4[3],    AH

  LRETR
