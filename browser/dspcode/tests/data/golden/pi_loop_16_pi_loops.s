; pi_loop.a

.equ __33FJ16GS504, 1
.include "hardware.inc"

	.include  "configure.inc"
	.if(TFA0>0)
		.global _sinGenVars
		.global _vsig
	.endif
    .global _pi_loop
    .global _pi_loop_Coefi
    .global _pi_loop_Statei

_pi_loop:
    push     w5
    push     w6
    push     w8
    push     w10

    push     CORCON         ; Prepare CORCON for integer computation.
    bset     CORCON, #0     ; Set Integer mode for MAC unit
    bset     CORCON, #4     ; Super Saturate mode for MAC unit
    bset     CORCON, #5     ; write saturation enabled

    mov     #_pi_loop_Statei   , w8     ; w8 = &state pointer
    mov     #_pi_loop_Coefi    , w10    ; w10 = &coef pointer

    add     #4                 , w8     ; Adjust state pointer to vind0
 
    mov	   _vout0              , w2      ; get otput voltage, ref in w1
    sub     w1                 , w2 ,w0 ; (ref - ADC) -> w0

; ########################  Limit w0 for vind0 ########################
    mov    #4000 ,    w2     ; biggest input in w2
    cpsgt     w2,     w0     ; skip biggest < measured
     mov      w2,     w0     ; set lim val
    mov    #-4000,    w2     ; smallest input in w2
    cpslt     w2,     w0     ; skip smallestt > measured
     mov      w2,     w0     ; set lim val
; #################### End Limit w0 ########################

	.if(TFA0>0) ; TFA has the scaling bits for right shift
		mov		_sinGenVars+2, w2
		asr		w2,#TFA0,w2
		add		w0,w2,w0
		mov		w0, _vsig
	.endif

    mov      w0,     [w8]     ;save to pState

; Solve the matrix
;        accumA=0;
    clr   A, [w8]+=2, w5, [w10]+=2, w6 ; w5=*pState(w8), w6=*pCoef(w10) 

;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A23     state = vind0
    mac    w5*w6, A, [w8]+=2, w5, [w10]+=2, w6;    w8=3

;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A24     state = zo1
    mac    w5*w6, A/*, [w8], w5, [w10], w6*/;    w8=4

    sub   #4  ,  w8

;        accumB=0;
    clr   B, [w8]-=2, w5, [w10]+=2, w6 ; w5=*pState(w8), w6=*pCoef(w10) 

;        accumB += (long)(*pCoef++) * *pState--; //Coef =  A13    state = vind0
    mac    w5*w6, B, [w8]-=2, w5, [w10]+=2, w6;    w8=1

;        *pState = (intd)(accumA >> 12);     // state = zi1

    sac  a,  #-4 , w0;w8=0


; ########################  Limit w0 for zi1 ########################
    mov    #3000 ,    w2     ; biggest input in w2
    cpsgt     w2,     w0     ; skip biggest < measured
     mov      w2,     w0     ; set lim val
    mov    #-3000,    w2     ; smallest input in w2
    cpslt     w2,     w0     ; skip smallestt > measured
     mov      w2,     w0     ; set lim val
; #################### End Limit w0 ########################
    mov  w0,  [w8+2]
    mov  w0,   w5

;        accumB += (long)(*pCoef++) * *pState--; //Coef =  A12    state = zi1
    mac    w5*w6, B, [w8], w5 ;    w8=0

;        *pState = (intd)(accumB >> 12);     // state = pwm1
    sac  b,  #-4  , w0;   w8=0


; ########################  Limit w0 for pwm1 ########################
    mov    #5000 ,    w2     ; biggest input in w2
    cpsgt     w2,     w0     ; skip biggest < measured
     mov      w2,     w0     ; set lim val
    mov    #0    ,    w2     ; smallest input in w2
    cpslt     w2,     w0     ; skip smallestt > measured
     mov      w2,     w0     ; set lim val
; #################### End Limit w0 ########################
    mov  w0,  [w8]


; PWM output for pwm1
   mov   w0 ,   PDC1

; propagate states
;        pi_loop_Statei.zo1 = pi_loop_Statei.zi1;
    mov   [w8+2],   w0
    mov w0,   [w8+6]

    pop     CORCON
    pop     w10
    pop     w8
    pop     w6
    pop     w5

    return
