; biquada.asm

	.cdecls C,NOLIST, "configure.h"
	.include  "configure.inc"
	.if(TFA >0)
		.global _sinGenVars
		.global _vsig
	.endif
    .global _biquad
    .sect  "ramfuncs"
    .global  _biquad_Coefi
    .global  _biquad_Statei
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


_biquad:

    MOVL    XAR4,  #_biquad_Statei       ; XAR4 = &state pointer
    MOVL    XAR7, #_biquad_Coefi        ; XAR7 = &coef pointer

; User manages vin

    biquad_vin _biquad_Statei,10

	.if(TFA >0) ; TFA has the scaling bits for right shift
		MOVL	XAR5,	#(_sinGenVars+1)
		MOV		AH,	*XAR5
		ASR		AH,#TFA 
		ADD		AL,AH	
		MOVL	XAR5,	#_vsig
		MOV		*XAR5, AL
	.endif

    MOV      *+XAR4[0],     AL     ;save to pState = zi3

; Solve the matrix
;        clr A;
    ZAPA

;        accumB += (long)(*pCoef++) * *pState--; //Coef =  A56    state = vin
    MAC P, *+XAR4[5],    *XAR7++

    ADDL ACC,    P

    MOV   T,  #14
    ASRL    ACC,     T

;    *pState = (intd)(accumB);     // state = zi1
    MOV *+XAR4[4],    AL

;        accumA=0;
    ZAPA

;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A47     state = zo1
    MAC P, *+XAR4[6],    *XAR7++
    ADDL ACC,    P

    MOV   T,  #14
    ASRL    ACC,     T

    MOV   AR3,  AL

;        clr A;
    ZAPA

;        accumB += (long)(*pCoef++) * *pState--; //Coef =  A39    state = zo3
    ADDB  XAR4, #(8-7)
;                              XAR4 offset = 1
    MAC P, *+XAR4[7],    *XAR7++

    ADDL ACC,    P

    MOV   T,  #14
    ASRL    ACC,     T

;        *pState--; //Coef =  A35    state = zi1
;        *pState = (intd)(accumA);     // state = zi2

    MOV *+XAR4[2],    AR3

;        *pState = (intd)(accumB ));     // state = zi4
    MOV *+XAR4[1],    AL

;        accumA=0;
    ZAPA

;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A26     state = vin
    MAC P, *+XAR4[4],    *XAR7++

;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A27     state = zo1
    MAC P, *+XAR4[5],    *XAR7++

;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A28     state = zo2
    MAC P, *+XAR4[6],    *XAR7++

;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A29     state = zo3
    MAC P, *+XAR4[7],    *XAR7++

;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A210     state = zo4
    ADDB  XAR4, #(8-7)
;                              XAR4 offset = 2
    MAC P, *+XAR4[7],    *XAR7++
    ADDL ACC,    P

    MOV   T,  #14
    ASRL    ACC,     T

    MOV   AR3,  AL

;        clr A;
    ZAPA

;        *pState--; //Coef =  A13    state = zi4
;        *pState = (intd)(accumA);     // state = y

    SUBB  XAR4, #(1)
;                              XAR4 offset = 1
    MOV *+XAR4[0],    AR3

;        accumB += (long)(*pCoef++) * *pState--; //Coef =  A12    state = y
    MAC P, *+XAR4[0],    *XAR7++

    ADDL ACC,    P

    MOV   T,  #14
    ASRL    ACC,     T

;        *pState = (intd)(accumB ));     // state = zi3
    SUBB  XAR4, #(1)
;                              XAR4 offset = 0
    MOV *+XAR4[0],    AL

; propagate states
;        biquad_Statei.zo3 = biquad_Statei.zi3;
    MOV AH, *+XAR4[0]
    ADDB  XAR4, #(8-7)
;                              XAR4 offset = 1
    MOV *+XAR4[7],    AH
;        biquad_Statei.zo4 = biquad_Statei.zi4;
    MOV AH, *+XAR4[1]
    ADDB  XAR4, #(8-7)
;                              XAR4 offset = 2
    MOV *+XAR4[7],    AH
;        biquad_Statei.zo2 = biquad_Statei.zi2;
    MOV AH, *+XAR4[1]
    MOV *+XAR4[5],    AH
;        biquad_Statei.zo1 = biquad_Statei.zi1;
    MOV AH, *+XAR4[2]
    MOV *+XAR4[4],    AH

  LRETR
