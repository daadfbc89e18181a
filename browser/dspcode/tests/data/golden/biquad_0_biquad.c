/*  c file name /project/biquad.c */

#include   "biquad.h"

struct biquad_State biquad_Statei;


struct biquad_Coef biquad_Coefi;

void biquad() {
long accumA,accumB;
intd * pCoef = (intd *)&biquad_Coefi;
intd * pState = (intd *)&biquad_Statei;

// mark beginning of ISR
    SET_TP3;

// Get ADC inputs

// User manages vin,pstate(col)

// Solve the matrix
    pState += 10;
    accumB=0;
    pState += -5;
;        accumB += (long)(*pCoef++) * *pState--; //Coef =  A56    state = vin
    *pState = (intd)(accumB >> 14);     // state = zi1
    accumA=0;
    pState += 2;
;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A47     state = zo1
    accumB=0;
    pState += 1;
;        accumB += (long)(*pCoef++) * *pState--; //Coef =  A39    state = zo3
    pState += -3;
    *pState--; //Coef =  1e-30    state = zi1
        *pState = (intd)(accumA >> 14);     // state = zi2

    pState += -1;
    *pState = (intd)(accumB >> 14);     // state = zi4
    accumA=0;
    pState += 3;
;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A26     state = vin
;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A27     state = zo1
;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A28     state = zo2
;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A29     state = zo3
;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A210     state = zo4
    accumB=0;
    pState += -8;
    *pState--; //Coef =  1e-30    state = zi4
        *pState = (intd)(accumA >> 14);     // state = y

;        accumB += (long)(*pCoef++) * *pState--; //Coef =  A12    state = y
    *pState = (intd)(accumB >> 14);     // state = zi3
// propagate states
    biquad_Statei.zo3 = biquad_Statei.zi3;
    biquad_Statei.zo4 = biquad_Statei.zi4;
    biquad_Statei.zo2 = biquad_Statei.zi2;
    biquad_Statei.zo1 = biquad_Statei.zi1;

    CLR_TP3;
}

int StartErrLim ;


void init_biquad(void) {
intd * p=(intd*)&biquad_Coefi;
    biquad_Statei.zi3 = 0;
    biquad_Statei.y = 0;
    biquad_Statei.zi4 = 0;
    biquad_Statei.zi2 = 0;
    biquad_Statei.zi1 = 0;
    biquad_Statei.vin = 0;
    biquad_Statei.zo1 = 0;
    biquad_Statei.zo2 = 0;
    biquad_Statei.zo3 = 0;
    biquad_Statei.zo4 = 0;
    p[0]=16384;
    p[1]=16384;
    p[2]=16384;
    p[3]=329;
    p[4]=658;
    p[5]=329;
    p[6]=25576;
    p[7]=-10508;
    p[8]=16384;
}

