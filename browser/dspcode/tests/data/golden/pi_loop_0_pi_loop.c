/*  c file name /project/pi_loop.c */

#include   "pi_loop.h"

struct pi_loop_State pi_loop_Statei;


struct pi_loop_Coef pi_loop_Coefi;

void pi_loop() {
long accumA,accumB;
intd * pCoef = (intd *)&pi_loop_Coefi;
intd * pState = (intd *)&pi_loop_Statei;

// mark beginning of ISR
    SET_TP3;

// Get ADC inputs

    pState+=2;
    *pState= 2000 - ADCBUF0;

//Limit Input HI
    *pState = *pState > 4000 ? 4000 : *pState;
//Limit Input LO
    *pState = *pState < -4000 ? -4000 : *pState;


// Solve the matrix
    accumA=0;
;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A23     state = vind0
;        accumA += (long)(*pCoef++) * *pState++; //Coef =  A24     state = zo1
    accumB=0;
    pState += -2;
;        accumB += (long)(*pCoef++) * *pState--; //Coef =  A13    state = vind0
        *pState = (intd)(accumA >> 12);     // state = zi1


//Limit Input HI
    *pState = *pState > 3000 ? 3000 : *pState;
//Limit Input LO
    *pState = *pState < -3000 ? -3000 : *pState;

;        accumB += (long)(*pCoef++) * *pState--; //Coef =  A12    state = zi1
    *pState = (intd)(accumB >> 12);     // state = pwm1

//Limit Input HI
    *pState = *pState > 5000 ? 5000 : *pState;
//Limit Input LO
    *pState = *pState < 0 ? 0 : *pState;


// PWM outputs
    PWM(*pState,1);
// propagate states
    pi_loop_Statei.zo1 = pi_loop_Statei.zi1;

    CLR_TP3;
}

int StartErrLim0;


void init_pi_loop(void) {
intd * p=(intd*)&pi_loop_Coefi;
    pi_loop_Statei.pwm1 = 0;
    pi_loop_Statei.zi1 = 0;
    pi_loop_Statei.vind0 = 0;
    pi_loop_Statei.zo1 = 0;
    p[0]=512;
    p[1]=4096;
    p[2]=2048;
    p[3]=4096;
}


void re_init_pi_loop(int vi,int vo) {
	// set pwm and integrator so that there is no initial current
double DR;
	if(vi <= 0) 
		vi = 1;
	DR=1.5*(double)vo/(double)(vi);
	// protect against bad result
	if(DR > DRMAX)
		DR = DRMAX;
	if (DR < DRMIN)
		DR = DRMIN;
	pi_loop_Statei.zo1 = (int)( (double)10 * DR);
	pi_loop_Statei.zi1 = pi_loop_Statei.zo1;
	pi_loop_Statei.pwm1 = (int)((double)6000*DR);
	PDC1 =  CMPREG((int)(double)6000*DR);
}
