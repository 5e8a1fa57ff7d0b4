/*************************************************************************/
/*                 R E S O U R C E    H E A D E R F I L E                */
/*                                                                       */
/*    Filename:    'names.h'                                             */
/*        Date:    1970/01/01  00:00                                     */
/*  Rsc-format:    40                                                    */
/*     Edition:    4                                                     */
/*************************************************************************/


#ifndef _NAMES_H
#define _NAMES_H

/* TEXT POOL */
#define TXT_OK                  		0L
#define TXT_ID_12a              		2L

/* FONT POOL */
#define FONT_SANS               		256L

#define MAIN_WINDOW             		3L			/* QE_FORMULAR - Window */
#define STATUS_LINE_OF_THE_MAIN_WINDOW		1L

#define TREE_7                  		7L			/* QE_FORMULAR - Window */

#define QUESTION_DIALOG         		600L			/* QE_DIALOG - Window */
#define QUESTION                		5L

#endif /* _NAMES_H */
