; The PDP-6's side: the words the KA10 copies from 2000-2007, and a loop at 100 to run (SLAVE
; answers from the PDP-6's clock, so the machine must be running).
dep 2000 201040000003
dep 2001 400000000000
dep 2002 777777777777
dep 2003 000000777777
dep 2004 777777000000
dep 2005 123456701234
dep 2006 000000000000
dep 2007 525252525252
dep 100 254000000100
