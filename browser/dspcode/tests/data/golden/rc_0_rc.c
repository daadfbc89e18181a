/*  c file name /project/rc.c */

#include   "rc.h"

struct rc_State rc_Statei;


struct rc_Coef rc_Coefi;

void rc() {
long accumA,accumB;
intd * pCoef = (intd *)&rc_Coefi;
intd * pState = (intd *)&rc_Statei;

// mark beginning of ISR
    SET_TP3;

// Get ADC inputs

// User manages vin,pstate(col)

// Solve the matrix
    pState += 2;
    accumA=0;
;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A23     state = vin
;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A24     state = zo1
    accumB=0;
    pState += -2;
    *pState--; //Coef =  1e-30    state = vin
        *pState = (intd)(accumA >> 14);     // state = out

;        accumB += (long)(*pCoef++) * *pState--; //Coef =  A12    state = out
    *pState = (intd)(accumB >> 14);     // state = zi1
// propagate states
    rc_Statei.zo1 = rc_Statei.zi1;

    CLR_TP3;
}

int StartErrLim ;


void init_rc(void) {
intd * p=(intd*)&rc_Coefi;
    rc_Statei.zi1 = 0;
    rc_Statei.out = 0;
    rc_Statei.vin = 0;
    rc_Statei.zo1 = 0;
    p[0]=1559;
    p[1]=14825;
    p[2]=16384;
}

