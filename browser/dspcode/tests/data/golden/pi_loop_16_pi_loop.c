/*  c file name /project/src/pi_loop.c */

#include   "pi_loop.h"
#include "p30F2020.h"
// Note: Coef's are entered as negative so that MAC works properly
struct pi_loop_Coef pi_loop_Coefi __attribute__ ((section (".ybss, bss, ymemory")));

struct pi_loop_State pi_loop_Statei __attribute__ ((section (".xbss, bss, xmemory")));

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
};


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
