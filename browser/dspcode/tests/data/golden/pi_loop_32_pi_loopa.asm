; pi_loopa.asm

	.cdecls C,NOLIST, "configure.h"
	.include  "configure.inc"
	.if(TFA0>0)
		.global _sinGenVars
		.global _vsig
	.endif
    .global _pi_loop
    .sect  "ramfuncs"
    .global  _pi_loop_Coefi
    .global  _pi_loop_Statei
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


_pi_loop:

    MOVL    XAR4,  #_pi_loop_Statei      ; XAR4 = &state pointer
    MOVL    XAR7, #_pi_loop_Coefi       ; XAR7 = &coef pointer

    SUB      AL,   AH            ; (ref - ADC) -> AL

; ######################## Limit AL for vind0 ########################
    MOV  AH,    #4000  ; biggest input in AH
    MIN  AL,    AH  ; if AL > AH, AL=AH
    MOV  AH,    #-4000 ; smallest input in AH
    MAX  AL,    AH  ; if AL < AH, AL=AH
; #################### End Limit AL ########################

	.if(TFA0>0) ; TFA has the scaling bits for right shift
		MOVL	XAR5,	#(_sinGenVars+1)
		MOV		AH,	*XAR5
		ASR		AH,#TFA0
		ADD		AL,AH	
		MOVL	XAR5,	#_vsig
		MOV		*XAR5, AL
	.endif

    MOV      *+XAR4[2],     AL     ;save to pState = vind0

; Solve the matrix
;        accumA=0;
    ZAPA

;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A23     state = vind0
    MAC P, *+XAR4[2],    *XAR7++

;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A24     state = zo1
    MAC P, *+XAR4[3],    *XAR7++
    ADDL ACC,    P

    MOV   T,  #12
    ASRL    ACC,     T


; ######################## Limit AL for zi1 ########################
    MOV  AH,    #3000  ; biggest input in AH
    MIN  AL,    AH  ; if AL > AH, AL=AH
    MOV  AH,    #-3000 ; smallest input in AH
    MAX  AL,    AH  ; if AL < AH, AL=AH
; #################### End Limit AL ########################
    MOV   AR3,  AL

;        clr A;
    ZAPA

;        accumB += (long)(*pCoef++) * *pState--; //Coef =  A13    state = vind0
    MAC P, *+XAR4[2],    *XAR7++

;        *pState = (intd)(accumA);     // state = zi1

    MOV *+XAR4[1],    AR3

;        accumB += (long)(*pCoef++) * *pState--; //Coef =  A12    state = zi1
    MAC P, *+XAR4[1],    *XAR7++

    ADDL ACC,    P

    MOV   T,  #12
    ASRL    ACC,     T

;        *pState = (intd)(accumB ));     // state = pwm1

; ######################## Limit AL for pwm1 ########################
    MOV  AH,    #5000  ; biggest input in AH
    MIN  AL,    AH  ; if AL > AH, AL=AH
    MOV  AH,    #0     ; smallest input in AH
    MAX  AL,    AH  ; if AL < AH, AL=AH
; #################### End Limit AL ########################
    MOV *+XAR4[0],    AL


; PWM output for pwm1
    MOVW DP, #PWM1
    MOV  AH,  #6000
    SUB  AH,  AL
    MOV  @PWM,AH

; propagate states
;        pi_loop_Statei.zo1 = pi_loop_Statei.zi1;
    MOV AH, *+XAR4[1]
    MOV *+XAR4[3],    AH

  LRETR
