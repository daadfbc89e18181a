/*  c file name /project/biquad.c */

#include   "biquad.h"
#include "DSP281x_Device.h"
#include "DSP281x_Examples.h"
 
// Note: Coef's are entered as negative so that MAC works properly
struct biquad_Coef biquad_Coefi ;

struct biquad_State biquad_Statei ;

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

