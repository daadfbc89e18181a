/* DSP header file name /project/biquad.h */

#ifndef _biquad_HEADER
#define _biquad_HEADER

#ifdef __cplusplus
extern "C" { 
#endif

#include "hardware.h"
extern int StartErrLim ;

extern struct biquad_State biquad_Statei;
extern struct biquad_Coef biquad_Coefi;
struct biquad_State { intd  zi3, y, zi4, zi2, zi1, vin, zo1, zo2, zo3, zo4 ;};

struct biquad_Coef  {intd  A56\
, A47\
, A39\
, A26, A27, A28, A29, A210\
, A12\
 ;};

void biquad();

void init_biquad(void);

#ifdef __cplusplus
}
#endif /* extern "C" */
#endif  // end of _biquad_HEADER

void re_init_biquad(int vi,int vo);

