/* DSP header file name /project/h/rc.h */

#ifndef _rc_HEADER
#define _rc_HEADER

#ifdef __cplusplus
extern "C" { 
#endif

#include "hardware.h"
extern int StartErrLim ;

extern struct rc_State rc_Statei;
extern struct rc_Coef rc_Coefi;
struct rc_State { intd  zi1, out, vin, zo1 ;};

struct rc_Coef  {intd  A23, A24\
, A12\
 ;};

void rc();

void init_rc(void);

#ifdef __cplusplus
}
#endif /* extern "C" */
#endif  // end of _rc_HEADER

void re_init_rc(int vi,int vo);

