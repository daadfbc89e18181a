/* DSP header file name /project/pi_loop.h */

#ifndef _pi_loop_HEADER
#define _pi_loop_HEADER

#ifdef __cplusplus
extern "C" { 
#endif

#include "hardware.h"
extern int StartErrLim0;

extern struct pi_loop_State pi_loop_Statei;
extern struct pi_loop_Coef pi_loop_Coefi;
struct pi_loop_State { intd  pwm1, zi1, vind0, zo1 ;};

struct pi_loop_Coef  {intd  A23, A24\
, A13, A12\
 ;};

void pi_loop();

void init_pi_loop(void);

#ifdef __cplusplus
}
#endif /* extern "C" */
#endif  // end of _pi_loop_HEADER

void re_init_pi_loop(int vi,int vo);

