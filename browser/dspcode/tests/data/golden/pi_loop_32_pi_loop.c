/*  c file name /project/pi_loop.c */

#include   "pi_loop.h"
#include "DSP281x_Device.h"
#include "DSP281x_Examples.h"
 
// Note: Coef's are entered as negative so that MAC works properly
struct pi_loop_Coef pi_loop_Coefi ;

struct pi_loop_State pi_loop_Statei ;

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
	(*ePWM[1]).CMPA.half.CMPA =  CMPREG((int)(double)6000*DR);
}
