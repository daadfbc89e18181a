; biquad.a

.equ __33FJ16GS504, 1
.include "hardware.inc"

	.include  "configure.inc"
	.if(TFA >0)
		.global _sinGenVars
		.global _vsig
	.endif
    .global _biquad
    .global _biquad_Coefi
    .global _biquad_Statei

_biquad:
    push     w5
    push     w6
    push     w8
    push     w10

    push     CORCON         ; Prepare CORCON for integer computation.
    bset     CORCON, #0     ; Set Integer mode for MAC unit
    bset     CORCON, #4     ; Super Saturate mode for MAC unit
    bset     CORCON, #5     ; write saturation enabled

    mov     #_biquad_Statei    , w8     ; w8 = &state pointer
    mov     #_biquad_Coefi     , w10    ; w10 = &coef pointer

; User manages vin

    biquad_vin _biquad_Statei,10

	.if(TFA >0) ; TFA has the scaling bits for right shift
		mov		_sinGenVars+2, w2
		asr		w2,#TFA ,w2
		add		w0,w2,w0
		mov		w0, _vsig
	.endif

    mov      w0,     [w8]     ;save to pState

; Solve the matrix
    add   #10  ,  w8

;        accumB=0;
    clr   B, [w8]-=2, w5, [w10]+=2, w6 ; w5=*pState(w8), w6=*pCoef(w10) 

;        accumB += (long)(*pCoef++) * *pState--; //Coef =  A56    state = vin
    mac    w5*w6, B, [w8], w5 ;    w8=4

;    *pState = (intd)(accumB >> 14);     // state = zi1
    sac  b,  #-2 , w0;   w8=4

    mov  w0,  [w8]

;        accumA=0;
    clr   A, [w8]+=2, w5, [w10]+=2, w6 ; w5=*pState(w8), w6=*pCoef(w10) 

    movsac A, [w8]+=2, w5
    movsac A, [w8]+=2, w5
;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A47     state = zo1
    mac    w5*w6, A/*, [w8], w5, [w10], w6*/;    w8=7

    add   #2  ,  w8

;        accumB=0;
    clr   B, [w8]-=2, w5, [w10]+=2, w6 ; w5=*pState(w8), w6=*pCoef(w10) 

;        accumB += (long)(*pCoef++) * *pState--; //Coef =  A39    state = zo3
    mac    w5*w6, B, [w8], w5 ;    w8=7

    movsac A, [w8]-=2, w5
    movsac A, [w8]-=2, w5
    movsac A, [w8]-=2, w5
;        *pState--; //Coef =  1e-30    state = zi1
    sub   #2  ,  w8

;        *pState = (intd)(accumA >> 14);     // state = zi2

    sac  a,  #-2 , w0;w8=3

    mov  w0,  [w8+0]
    mov  w0,   w5

    movsac A, [w8]-=2, w5
;        *pState = (intd)(accumB >> 14);     // state = zi4
    sac  b,  #-2  , w0;   w8=2

    mov  w0,  [w8]

;        accumA=0;
    clr   A, [w8]+=2, w5, [w10]+=2, w6 ; w5=*pState(w8), w6=*pCoef(w10) 

    movsac A, [w8]+=2, w5
    movsac A, [w8]+=2, w5
    movsac A, [w8]+=2, w5
;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A26     state = vin
    mac    w5*w6, A, [w8]+=2, w5, [w10]+=2, w6;    w8=6

;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A27     state = zo1
    mac    w5*w6, A, [w8]+=2, w5, [w10]+=2, w6;    w8=7

;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A28     state = zo2
    mac    w5*w6, A, [w8]+=2, w5, [w10]+=2, w6;    w8=8

;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A29     state = zo3
    mac    w5*w6, A, [w8]+=2, w5, [w10]+=2, w6;    w8=9

;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A210     state = zo4
    mac    w5*w6, A/*, [w8], w5, [w10], w6*/;    w8=10

    sub   #16  ,  w8

;        accumB=0;
    clr   B, [w8]-=2, w5, [w10]+=2, w6 ; w5=*pState(w8), w6=*pCoef(w10) 

;        *pState--; //Coef =  1e-30    state = zi4
    sub   #2  ,  w8

;        *pState = (intd)(accumA >> 14);     // state = y

    sac  a,  #-2 , w0;w8=0

    mov  w0,  [w8+2]
    mov  w0,   w5

;        accumB += (long)(*pCoef++) * *pState--; //Coef =  A12    state = y
    mac    w5*w6, B, [w8], w5 ;    w8=0

;        *pState = (intd)(accumB >> 14);     // state = zi3
    sac  b,  #-2  , w0;   w8=0

    mov  w0,  [w8]

; propagate states
;        biquad_Statei.zo3 = biquad_Statei.zi3;
    mov   [w8+0],   w0
    mov w0,   [w8+16]
;        biquad_Statei.zo4 = biquad_Statei.zi4;
    mov   [w8+4],   w0
    mov w0,   [w8+18]
;        biquad_Statei.zo2 = biquad_Statei.zi2;
    mov   [w8+6],   w0
    mov w0,   [w8+14]
;        biquad_Statei.zo1 = biquad_Statei.zi1;
    mov   [w8+8],   w0
    mov w0,   [w8+12]

    pop     CORCON
    pop     w10
    pop     w8
    pop     w6
    pop     w5

    return
