; rc.a

.equ __33FJ16GS504, 1
.include "hardware.inc"

	.include  "configure.inc"
	.if(TFA >0)
		.global _sinGenVars
		.global _vsig
	.endif
    .global _rc
    .global _rc_Coefi
    .global _rc_Statei

_rc:
    push     w5
    push     w6
    push     w8
    push     w10

    push     CORCON         ; Prepare CORCON for integer computation.
    bset     CORCON, #0     ; Set Integer mode for MAC unit
    bset     CORCON, #4     ; Super Saturate mode for MAC unit
    bset     CORCON, #5     ; write saturation enabled

    mov     #_rc_Statei        , w8     ; w8 = &state pointer
    mov     #_rc_Coefi         , w10    ; w10 = &coef pointer

; User manages vin

    rc_vin _rc_Statei,4

	.if(TFA >0) ; TFA has the scaling bits for right shift
		mov		_sinGenVars+2, w2
		asr		w2,#TFA ,w2
		add		w0,w2,w0
		mov		w0, _vsig
	.endif

    mov      w0,     [w8]     ;save to pState

; Solve the matrix
    add   #4  ,  w8

;        accumA=0;
    clr   A, [w8]+=2, w5, [w10]+=2, w6 ; w5=*pState(w8), w6=*pCoef(w10) 

;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A23     state = vin
    mac    w5*w6, A, [w8]+=2, w5, [w10]+=2, w6;    w8=3

;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A24     state = zo1
    mac    w5*w6, A/*, [w8], w5, [w10], w6*/;    w8=4

    sub   #4  ,  w8

;        accumB=0;
    clr   B, [w8]-=2, w5, [w10]+=2, w6 ; w5=*pState(w8), w6=*pCoef(w10) 

;        *pState--; //Coef =  1e-30    state = vin
    sub   #2  ,  w8

;        *pState = (intd)(accumA >> 14);     // state = out

    sac  a,  #-2 , w0;w8=0

    mov  w0,  [w8+2]
    mov  w0,   w5

;        accumB += (long)(*pCoef++) * *pState--; //Coef =  A12    state = out
    mac    w5*w6, B, [w8], w5 ;    w8=0

;        *pState = (intd)(accumB >> 14);     // state = zi1
    sac  b,  #-2  , w0;   w8=0

    mov  w0,  [w8]

; propagate states
;        rc_Statei.zo1 = rc_Statei.zi1;
    mov   [w8+0],   w0
    mov w0,   [w8+6]

    pop     CORCON
    pop     w10
    pop     w8
    pop     w6
    pop     w5

    return
