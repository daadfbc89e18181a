/*  c file name /project/src/rc.c */

#include   "rc.h"
#include "p30F2020.h"
// Note: Coef's are entered as negative so that MAC works properly
struct rc_Coef rc_Coefi __attribute__ ((section (".ybss, bss, ymemory")));

struct rc_State rc_Statei __attribute__ ((section (".xbss, bss, xmemory")));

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
};

