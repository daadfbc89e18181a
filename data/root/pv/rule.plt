Title: unit rules
Date: 
Plotname: rules
Flags: real
No. Variables: 6
No. Points: 1
Variables:
	0	coulomb	notype Units: num= ampere second 
	1	watt	notype Units: num= volt ampere 
	2	ohm	notype Units: num= volt den= ampere 
	3	farad	notype Units: num= ampere second den= volt 
	4	henry	notype Units: num= volt second den= ampere 
	5	joule	notype Units: num= volt ampere second 
Values:
 0	0
	0
	0
	0
	0
	0
