/*  c file name /project/rc.c */

#include   "rc.h"
#include "DSP281x_Device.h"
#include "DSP281x_Examples.h"
 
// Note: Coef's are entered as negative so that MAC works properly
struct rc_Coef rc_Coefi ;

struct rc_State rc_Statei ;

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

