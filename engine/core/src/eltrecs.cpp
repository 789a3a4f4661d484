// The built-in element records: header (name, name width, model kind, id, inputs, outputs,
// family word, reserved count, flags), defaults, parameter names, codes.
#include "eltcat.h"

// Holds the catalogue of built-in elements as plain text, one string per element, so a keyword,
// its ports and its parameters are data, not code. The records stand in id order from 0 to 190,
// and each record's place in the array equals the id in its header. Within a record the defaults,
// names and codes are parallel lists, tied together only by position. The checks in the element
// descriptors look parameters up by the names spelled here, and a range on a name the element
// lacks is skipped, so renaming a parameter here silently drops its range check.
const char* const elt_builtin_records[ELT_BUILTIN_COUNT] = {
    "nest 0 0000 0 0 0 0 0 400\n"
    "0\n"
    "0 \n"
    "0",
    "TWO 4 0001 1 1 1 2 0 600483\n"
    "13 0KEL 0R 0DEG 1R 0DEG 1R 0DEG 0R 0DEG 0DB 0W 0W 0W\n"
    "13 T   MS11PS11MS12PS12MS21PS21MS22PS22NF  IP3 P1DBPSAT\n"
    "13 2 2 2 2 2 2 2 2 2 2 2 2 2",
    "MIXER* 4 0001 2 1 1 3 0 6005A3\n"
    "27 0KEL 0R 0DEG 1R 0DEG 1R 0DEG 0R 0DEG 0DB 0W 0W 0W 1 -1 10 0HZ 100GHZ 0W 1MHZ -60DB 0HZ 0HZ -80DBC 0HZ 0 0DBM\n"
    "27 T   MS11PS11MS12PS12MS21PS21MS22PS22NF  IP3 P1DBPSATNRF NLO MAXOMINFMAXFMINPFLO GLO F1  F2  M2  FDEVTYPEPLO \n"
    "27 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2",
    "FMULT* 4 0001 3 1 1 3 0 600583\n"
    "14 0KEL 0R 0DEG 1R 0DEG 1R 0DEG 0R 0DEG 0DB 0W 0W 0W 1\n"
    "14 T   MS11PS11MS12PS12MS21PS21MS22PS22NF  IP3 P1DBPSATN   \n"
    "14 2 2 2 2 2 2 2 2 2 2 2 2 2 2",
    "BLPF 3 0001 4 1 1 3 0 2\n"
    "7 0KEL 1 3DB 2.0e+38 50OH 0 0HZ\n"
    "7 T  N  ATTQU RREEQ FC \n"
    "7 2 2 2 2 2 2 1",
    "CLPF 3 0001 5 1 1 3 0 2\n"
    "7 0KEL 1 3DB 2.0e+38 50OH 0 0HZ\n"
    "7 T  N  RIPQU RREEQ FC \n"
    "7 2 2 2 2 2 2 1",
    "BBPF 3 0001 6 1 1 3 0 2\n"
    "9 0KEL 1 3DB 2.0e+38 50OH 0 0HZ 0HZ 0HZ\n"
    "9 T  N  ATTQU RREEQ fc FL FU \n"
    "9 2 2 2 2 2 2 2 1 1",
    "CBPF 3 0001 7 1 1 3 0 2\n"
    "9 0KEL 1 3DB 2.0e+38 50OH 0 0HZ 0HZ 0HZ\n"
    "9 T  N  RIPQU RREEQ fc FL FU \n"
    "9 2 2 2 2 2 2 2 1 1",
    "DELAY 2 0001 8 1 1 1 0 2\n"
    "1 0S\n"
    "1 T \n"
    "1 2",
    "PHAS* 2 0001 9 1 1 0 0 2\n"
    "1 0DEG\n"
    "1 PH\n"
    "1 2",
    "LINK* 2 0001 10 1 1 1 0 2\n"
    "1 1M\n"
    "1 PL\n"
    "1 2",
    "ANTEP* 2 0001 11 2 2 1 0 0\n"
    "2 1M 50\n"
    "2 D R0\n"
    "2 2 2",
    "CIRC* 0 0001 12 2 1 0 0 0\n"
    "0\n"
    "0 \n"
    "0",
    "XFER* 2 0001 13 1 1 0 0 1000000\n"
    "1 1\n"
    "1 N \n"
    "1 2",
    "ONE 0 0001 14 1 0 0 0 80\n"
    "0\n"
    "0 \n"
    "0",
    "THR 0 0001 15 2 1 0 0 80\n"
    "0\n"
    "0 \n"
    "0",
    "FOU 0 0001 16 2 2 0 0 80\n"
    "0\n"
    "0 \n"
    "0",
    "BBSF 3 0001 17 1 1 3 0 2\n"
    "9 0KEL 1 3DB 2.0e+38 50OH 0 0HZ 0HZ 0HZ\n"
    "9 T  N  ATTQU RREEQ fc FL FU \n"
    "9 2 2 2 2 2 2 2 1 1",
    "CBSF 3 0001 18 1 1 3 0 2\n"
    "9 0KEL 1 3DB 2.0e+38 50OH 0 0HZ 0HZ 0HZ\n"
    "9 T  N  RIPQU RREEQ fc FL FU \n"
    "9 2 2 2 2 2 2 2 1 1",
    "BHPF 3 0001 19 1 1 3 0 2\n"
    "7 0KEL 1 3DB 2.0e+38 50OH 0 0HZ\n"
    "7 T  N  ATTQU RREEQ FC \n"
    "7 2 2 2 2 2 2 2",
    "CHPF 3 0001 20 1 1 3 0 2\n"
    "7 0KEL 1 3DB 2.0e+38 50OH 0 0HZ\n"
    "7 T  N  RIPQU RREEQ FC \n"
    "7 2 2 2 2 2 2 1",
    "BSRC 4 0009 21 0 1 0 0 100800\n"
    "3 100 1KHZ 0\n"
    "3 NB  BR  SEED\n"
    "3 1 1 1",
    "PSKMOD 2 0009 22 1 2 0 0 180000\n"
    "1 2\n"
    "1 M \n"
    "1 1",
    "RRCF 11 0009 23 1 1 0 0 180000\n"
    "3 50KHZ .5 16\n"
    "3 FC         BETA       FILT_LENGTH\n"
    "3 1 1 1",
    "RADD 0 0009 24 2 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "PSKDEM 2 0009 25 2 1 0 0 180000\n"
    "1 2\n"
    "1 M \n"
    "1 1",
    "BMEN 2 0009 26 1 1 0 0 180000\n"
    "1 1\n"
    "1 NB\n"
    "1 1",
    "RTOC 5 0009 27 1 1 0 0 480000\n"
    "1 0DEG\n"
    "1 PHASE\n"
    "1 1",
    "CTOR 5 0009 28 1 1 0 0 300000\n"
    "1 0DEG\n"
    "1 PHASE\n"
    "1 1",
    "SRER 2 0009 29 1 1 0 0 180000\n"
    "1 8\n"
    "1 EF\n"
    "1 1",
    "SRDR 2 0009 30 1 1 0 0 180000\n"
    "1 8\n"
    "1 DF\n"
    "1 1",
    "MBEN 2 0009 31 1 1 0 0 180000\n"
    "1 1\n"
    "1 NB\n"
    "1 1",
    "CINT 0 0009 32 2 1 0 0 600000\n"
    "0\n"
    "0 \n"
    "0",
    "CSCALE 5 0009 33 1 1 0 0 600000\n"
    "2 1 0DEG\n"
    "2 GAIN PHASE\n"
    "2 1 1",
    "RFORK 0 0009 34 1 2 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "GLPF 11 0009 35 1 1 0 0 180000\n"
    "2 50KHZ 16\n"
    "2 FB         FILT_LENGTH\n"
    "2 1 1",
    "SINK 0 0009 36 1 0 0 0 AA8000\n"
    "0\n"
    "0 \n"
    "0",
    "LMSE 5 0009 37 2 1 0 0 180000\n"
    "2 4 1\n"
    "2 NTAPSDELTA\n"
    "2 1 1",
    "RTOGGLE 2 0009 38 2 1 0 0 180000\n"
    "1 0\n"
    "1 NS\n"
    "1 1",
    "CLMSE* 5 0009 39 4 2 0 0 600000\n"
    "2 4 1\n"
    "2 NTAPSDELTA\n"
    "2 1 1",
    "RSUB 0 0009 40 2 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "RDELAY 2 0009 41 1 1 0 0 180000\n"
    "1 0\n"
    "1 D \n"
    "1 1",
    "CDELAY 2 0009 42 1 1 0 0 600000\n"
    "1 0\n"
    "1 D \n"
    "1 1",
    "CRLSE* 6 0009 43 4 2 0 0 600000\n"
    "3 4 .0005 1\n"
    "3 NTAPS DELTA LAMBDA\n"
    "3 1 1 1",
    "RLSE 6 0009 44 2 1 0 0 180000\n"
    "3 4 .0005 1\n"
    "3 NTAPS DELTA LAMBDA\n"
    "3 1 1 1",
    "CAWGN 4 0009 45 1 1 800 0 600000\n"
    "4 10DB 1W 1 0\n"
    "4 SNR PIN FACTSEED\n"
    "4 1 1 2 2",
    "MRFC 4 0009 46 1 1 800 0 600000\n"
    "26 10HZ 0 0S 0DB 0S 0R 0S 0R 0S 0R 0S 0R 0S 0R 0S 0R 0S 0R 0S 0R 0S 0R 0S 0R 0S 0\n"
    "26 FD  SEEDT1  RP1 T2  RP2 T3  RP3 T4  RP4 T5  RP5 T6  RP6 T7  RP7 T8  RP8 T9  RP9 T10 RP10T11 RP11T12 RP12\n"
    "26 1 2 1 1 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2",
    "GMSK* 16 0009 47 1 2 0 0 180000\n"
    "5 1 0.5 8 0.3 4\n"
    "5 NB              MODULATION_INDEXNUM_SAMPLES     NORMALIZED_BW   RESPONSE_LENGTH \n"
    "5 1 1 1 1 1",
    "PI/4DQP* 0 0009 48 1 2 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "DPI/4DQ* 0 0009 49 2 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "RSCALE 4 0009 50 1 1 0 0 180000\n"
    "1 1V\n"
    "1 GAIN\n"
    "1 1",
    "VEGMSK* 15 0009 51 4 1 0 0 180000\n"
    "8 1 4 2 4 2 0.3 4 100\n"
    "8 NB             V              M              P              NUM_SAMPLES    NORMALIZED_BW  RESPONSE_LENGTHVE_DEPTH       \n"
    "8 1 1 1 1 1 1 1 1",
    "CTOGGLE 2 0009 52 2 1 0 0 600000\n"
    "1 0\n"
    "1 NS\n"
    "1 1",
    "RDMUX 16 0009 53 1 2 0 0 180000\n"
    "2 1 1\n"
    "2 NSAMP_TO_OUTPUT1NSAMP_TO_OUTPUT2\n"
    "2 1 1",
    "CMUX 17 0009 54 2 1 0 0 600000\n"
    "2 1 1\n"
    "2 NSAMP_FROM_INPUT1NSAMP_FROM_INPUT2\n"
    "2 1 1",
    "RMUX 17 0009 55 2 1 0 0 180000\n"
    "2 1 1\n"
    "2 NSAMP_FROM_INPUT1NSAMP_FROM_INPUT2\n"
    "2 1 1",
    "CDMUX 16 0009 56 1 2 0 0 600000\n"
    "2 1 1\n"
    "2 NSAMP_TO_OUTPUT1NSAMP_TO_OUTPUT2\n"
    "2 1 1",
    "CCOD 2 0009 57 1 1 0 0 180000\n"
    "11 2 1 5 0 0 0 0 0 0 0 0\n"
    "11 N K L G1G2G3G4G5G6G7G8\n"
    "11 1 1 1 2 2 2 2 2 2 2 2",
    "VDHD 12 0009 58 1 1 0 0 180000\n"
    "13 2 1 5 0 0 0 0 0 0 0 0 25 25\n"
    "13 N           K           L           G1          G2          G3          G4          G5          G6          G7          G8          VD_DEPTH    MEMORY_RESET\n"
    "13 1 1 1 2 2 2 2 2 2 2 2 1 1",
    "CONV 12 0009 59 2 1 0 0 180000\n"
    "2 1 1\n"
    "2 INPUT1_NSAMPINPUT2_NSAMP\n"
    "2 1 1",
    "BGEN 11 0009 60 0 1 0 0 100800\n"
    "4 0 1 100 1KHZ\n"
    "4 BIT_PATTERNPERIOD     NB         BR         \n"
    "4 1 1 1 1",
    "RECW* 13 0009 61 1 1 0 0 180000\n"
    "3 1 1 0\n"
    "3 NSAMP        WINDOW_LENGTHWINDOW_SHIFT \n"
    "3 1 1 1",
    "AWGN 4 0009 62 1 1 0 0 180000\n"
    "4 10DB 1W 1 0\n"
    "4 SNR PIN FACTSEED\n"
    "4 1 1 2 2",
    "BERP 4 0009 63 2 0 0 0 882000\n"
    "1 0\n"
    "1 NAME\n"
    "1 1",
    "INTG* 0 0001 64 1 1 1 0 2\n"
    "0\n"
    "0 \n"
    "0",
    "CZERO 2 0001 65 1 1 1 0 2\n"
    "2 -1 1\n"
    "2 ZRZI\n"
    "2 1 1",
    "CPOLE 2 0001 66 1 1 1 0 2\n"
    "2 -1 1\n"
    "2 PRPI\n"
    "2 1 1",
    "RZERO 2 0001 67 1 1 1 0 2\n"
    "1 -1\n"
    "1 Z \n"
    "1 1",
    "RPOLE 2 0001 68 1 1 1 0 2\n"
    "1 -1\n"
    "1 P \n"
    "1 1",
    "WALSHMOD 2 0009 69 1 1 0 0 180000\n"
    "1 6\n"
    "1 N \n"
    "1 1",
    "WALSHGEN 11 0009 70 0 1 0 0 100800\n"
    "4 6 0 100 1.2288MHZ\n"
    "4 N          WF_NUM     NUM_SYMBOLSBR         \n"
    "4 1 1 1 1",
    "FQI95* 3 0009 71 1 1 0 0 180000\n"
    "1 9600HZ\n"
    "1 FDR\n"
    "1 1",
    "STEP 11 0009 72 0 1 0 0 100800\n"
    "6 100 1khz 1s 1V 0s 1s\n"
    "6 NSAMP      SAMPLE_RATEPERIOD     A          T1         T2         \n"
    "6 1 1 1 1 1 1",
    "PULSE 11 0009 73 0 1 0 0 100800\n"
    "7 100 1khz 1s 1V 50 0s 0s\n"
    "7 NSAMP      SAMPLE_RATEPERIOD     A          DUTY       T1         T2         \n"
    "7 1 1 1 1 1 2 2",
    "SAWTOOTH 11 0009 74 0 1 0 0 100800\n"
    "4 100 1khz 1s 1V\n"
    "4 NSAMP      SAMPLE_RATEPERIOD     A          \n"
    "4 1 1 1 1",
    "TRIANGLE 11 0009 75 0 1 0 0 100800\n"
    "4 100 1khz 1s 1V\n"
    "4 NSAMP      SAMPLE_RATEPERIOD     A          \n"
    "4 1 1 1 1",
    "SQRSRC 11 0009 76 0 1 0 0 100800\n"
    "4 100 1khz 1s 1V\n"
    "4 NSAMP      SAMPLE_RATEPERIOD     A          \n"
    "4 1 1 1 1",
    "ABS 0 0009 77 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "ACOS 0 0009 78 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "ASIN 0 0009 79 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "ATAN 0 0009 80 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "COS 0 0009 81 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "COSH 0 0009 82 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "EXP 0 0009 83 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "LOG10 0 0009 84 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "LN 0 0009 85 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "SIN 0 0009 86 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "SINH 0 0009 87 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "SQRT 0 0009 88 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "SQR 0 0009 89 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "TAN 0 0009 90 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "TANH 0 0009 91 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "CMULT 4 0009 92 2 1 0 0 600000\n"
    "1 1\n"
    "1 TYPE\n"
    "1 1",
    "LIMITER* 4 0009 93 1 1 0 0 600000\n"
    "3 -1V 1V 180dB\n"
    "3 VN  VP  GAIN\n"
    "3 1 1 1",
    "LOGAMP* 3 0009 94 1 1 0 0 600000\n"
    "4 0dB 0dBm 0dB 0dB\n"
    "4 SENPL E  EC \n"
    "4 1 1 1 1",
    "AMMOD 4 0009 95 1 1 0 0 480000\n"
    "4 1MHz 0dBm 1V 1\n"
    "4 FC  P   REF TYPE\n"
    "4 1 1 1 2",
    "FMMOD 3 0009 96 1 1 0 0 480000\n"
    "3 1MHz 0dBm 1\n"
    "3 FC P  SEN\n"
    "3 1 1 1",
    "PMMOD 3 0009 97 1 1 0 0 480000\n"
    "3 1MHz 0dBm 1\n"
    "3 FC P  SEN\n"
    "3 1 1 1",
    "QAMMOD 2 0009 98 1 2 0 0 180000\n"
    "1 4\n"
    "1 M \n"
    "1 1",
    "AMDEM 4 0009 99 1 1 0 0 300000\n"
    "3 1 0DEG 1\n"
    "3 SEN PHASTYPE\n"
    "3 1 2 2",
    "FMDEM 4 0009 100 1 1 0 0 300000\n"
    "2 1 0DEG\n"
    "2 SEN PHAS\n"
    "2 1 2",
    "PMDEM 4 0009 101 1 1 0 0 300000\n"
    "2 1 0DEG\n"
    "2 SEN PHAS\n"
    "2 1 2",
    "QAMDEM 2 0009 102 2 1 0 0 180000\n"
    "1 4\n"
    "1 M \n"
    "1 1",
    "ENVELOP* 4 0009 103 1 1 0 0 300000\n"
    "3 1 0 1\n"
    "3 SEN PHASTYPE\n"
    "3 1 2 2",
    "LOGDET* 3 0009 104 1 1 0 0 300000\n"
    "4 0dB 0dBm 0dB 0dB\n"
    "4 SENPL E  EC \n"
    "4 1 1 1 1",
    "PP* 4 0001 105 1 1 0 0 1002000\n"
    "1 0\n"
    "1 NAME\n"
    "1 1",
    "CADD 0 0009 106 2 1 0 0 600000\n"
    "0\n"
    "0 \n"
    "0",
    "CSUB 0 0009 107 2 1 0 0 600000\n"
    "0\n"
    "0 \n"
    "0",
    "CFORK 0 0009 108 1 2 0 0 600000\n"
    "0\n"
    "0 \n"
    "0",
    "VCO 5 0009 109 1 1 0 0 480000\n"
    "9 800MHZ 1KHZ 200 10 0DBM 5000OH 1000 300KEL 100KHZ\n"
    "9 FLO  FC   QLOADF    PSAV R    K    T    FDEV \n"
    "9 1 2 2 2 2 2 1 2 2",
    "FREQ_DIV 2 0009 110 1 1 0 0 180000\n"
    "1 1\n"
    "1 N \n"
    "1 1",
    "SAMPREP 3 0009 111 1 1 0 0 180000\n"
    "1 1\n"
    "1 NOR\n"
    "1 1",
    "RTCBI95* 3 0009 112 1 1 0 0 180000\n"
    "1 9600HZ\n"
    "1 FDR\n"
    "1 1",
    "FIRIS95* 0 0009 113 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "XOR 0 0009 114 2 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "OR 0 0009 115 2 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "AND 0 0009 116 2 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "LFSR 15 0009 117 1 1 0 0 180000\n"
    "3 5 1 1\n"
    "3 SR_LENGTH      TAP_CONNECTIONSINITIAL_CONTENT\n"
    "3 1 1 1",
    "LONGCD95 15 0009 118 0 1 0 0 100880\n"
    "3 100 1.2288MHZ 1\n"
    "3 NB             BR             INITIAL_CONTENT\n"
    "3 1 1 1",
    "FTCBI95* 3 0009 119 1 1 0 0 180000\n"
    "1 9600HZ\n"
    "1 FDR\n"
    "1 1",
    "FTCBD95* 3 0009 120 1 1 0 0 180000\n"
    "1 9600HZ\n"
    "1 FDR\n"
    "1 1",
    "RTCBD95* 3 0009 121 1 1 0 0 180000\n"
    "1 9600HZ\n"
    "1 FDR\n"
    "1 1",
    "SYNCBI95 0 0009 122 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "SYNCBD95 0 0009 123 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "ACCBI95* 0 0009 124 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "ACCBD95* 0 0009 125 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "WALSHDEM 2 0009 126 1 1 0 0 180000\n"
    "1 6\n"
    "1 N \n"
    "1 1",
    "MAG 0 0009 127 1 1 0 0 300000\n"
    "0\n"
    "0 \n"
    "0",
    "INTDUMP 14 0009 128 1 1 0 0 180000\n"
    "1 1\n"
    "1 NUM_OF_SAMPLES\n"
    "1 1",
    "RFILESRC 11 0009 129 0 1 0 0 100880\n"
    "2 100 1KHZ\n"
    "2 NSAMP      SAMPLE_RATE\n"
    "2 1 1",
    "CFILESRC 11 0009 130 0 1 0 0 400880\n"
    "2 100 1KHZ\n"
    "2 NSAMP      SAMPLE_RATE\n"
    "2 1 1",
    "CCTAIL9* 3 0009 131 1 1 0 0 180000\n"
    "1 9600HZ\n"
    "1 FDR\n"
    "1 1",
    "BTONRZ 0 0009 132 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "ACPRP* 15 0009 133 1 0 0 0 A82000\n"
    "5 1024 1KHZ 1KHZ 100KHZ 0\n"
    "5 NSAMP          IN_BAND_OFFSET OUT_BAND_OFFSETMAX_OFFSET     NAME           \n"
    "5 1 1 1 1 1",
    "SP 4 0009 134 1 0 0 0 AAA000\n"
    "1 0\n"
    "1 NAME\n"
    "1 1",
    "VP 4 0001 135 1 0 0 0 2000\n"
    "1 0\n"
    "1 NAME\n"
    "1 1",
    "CINTG 0 0009 136 1 1 0 0 600000\n"
    "0\n"
    "0 \n"
    "0",
    "PSDP* 11 0009 137 1 0 0 0 A82000\n"
    "4 256 0 0 1\n"
    "4 FFTL       NAME       TYPE       WINDOW_TYPE\n"
    "4 1 1 2 2",
    "FIR 0 0009 138 1 1 0 0 180080\n"
    "0\n"
    "0 \n"
    "0",
    "DFILESRC 11 0009 139 0 1 0 0 100880\n"
    "2 100 1KHZ\n"
    "2 NSAMP      SAMPLE_RATE\n"
    "2 1 1",
    "CRLTR 18 0009 140 2 1 0 0 180000\n"
    "1 1\n"
    "1 CORRELATION_LENGTH\n"
    "1 1",
    "IQMOD 4 0009 141 2 1 0 0 480000\n"
    "4 0HZ .01W 1V 0DEG\n"
    "4 FC  CP  VREFPHIQ\n"
    "4 1 1 2 2",
    "IQDEM 4 0009 142 1 2 0 0 300000\n"
    "3 1 0DEG 0DEG\n"
    "3 S   P   PHIQ\n"
    "3 2 2 2",
    "RCONST 11 0009 143 0 1 0 0 100800\n"
    "3 1V 100 1KHZ\n"
    "3 CONSTANT   NSAMP      SAMPLE_RATE\n"
    "3 1 1 1",
    "CCONST 11 0009 144 0 1 0 0 400800\n"
    "4 1V 1V 100 1KHZ\n"
    "4 REAL_CONST IMAG_CONST NSAMP      SAMPLE_RATE\n"
    "4 1 1 1 1",
    "CONJ 0 0009 145 1 1 0 0 600000\n"
    "0\n"
    "0 \n"
    "0",
    "ANGLE 0 0009 146 1 1 0 0 300000\n"
    "0\n"
    "0 \n"
    "0",
    "ANTEM* 2 0001 147 2 2 1 0 0\n"
    "3 1M 1M 50\n"
    "3 L LRR0\n"
    "3 2 2 2",
    "ANTED* 2 0001 148 2 2 1 0 0\n"
    "3 1M 1M 50\n"
    "3 L LDR0\n"
    "3 2 2 2",
    "NOR 0 0009 149 2 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "NAND 0 0009 150 2 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "DFF 0 0009 151 4 2 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "JKFF 0 0009 152 5 2 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "LATCH 0 0009 153 2 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "INV 0 0009 154 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "DIVN 2 0009 155 1 1 0 0 180000\n"
    "2 1 1\n"
    "2 N N0\n"
    "2 2 2",
    "DCLK 11 0009 156 0 1 0 0 100800\n"
    "5 0 0 0 0 0\n"
    "5 PERIOD     DELAY      DUTY       NSAMP      SAMPLE_RATE\n"
    "5 1 1 1 1 1",
    "TBMUX 0 0009 157 3 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "TBDMUX 0 0009 158 2 2 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "SCHMIT* 3 0009 159 1 1 0 0 180000\n"
    "4 0 0 0 0\n"
    "4 VILVIHVOLVOH\n"
    "4 1 1 1 1",
    "SMPLHLD* 10 0009 160 2 1 0 0 180000\n"
    "1 0\n"
    "1 DECAY_RATE\n"
    "1 2",
    "PFCOMP* 2 0009 161 2 1 0 0 180000\n"
    "2 0 1\n"
    "2 VLVH\n"
    "2 2 2",
    "ADC* 5 0009 162 2 1 0 0 180000\n"
    "3 0 1 1\n"
    "3 NBITSVIL  VIH  \n"
    "3 1 1 1",
    "DAC* 5 0009 163 2 1 0 0 180000\n"
    "3 0 1 1\n"
    "3 NBITSVIL  VIH  \n"
    "3 1 1 1",
    "NRZTOB 0 0009 164 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "CLKINTG* 0 0009 165 2 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "RECTFR* 0 0009 166 1 1 0 0 180000\n"
    "0\n"
    "0 \n"
    "0",
    "FTRAJP 4 0009 167 1 0 0 0 A82000\n"
    "1 0\n"
    "1 NAME\n"
    "1 1",
    "OSC 11 0009 168 0 1 0 0 400800\n"
    "10 100 1KHZ 10dbm 10KHZ 0HZ 0HZ -180DB 0HZ 0 0DEG\n"
    "10 NSAMP      SAMPLE_RATEPLO        FLO        F1         F2         M2         FDEV       TYPE       PHASE      \n"
    "10 1 1 1 1 2 2 2 2 2 2",
    "PHNP* 4 0009 169 1 0 0 0 A82000\n"
    "2 256 0\n"
    "2 FDEVNAME\n"
    "2 1 1",
    "SNRP 10 0009 170 2 0 0 0 AAA000\n"
    "2 1 0\n"
    "2 CORRECTIONNAME      \n"
    "2 2 1",
    "ATTE* 11 0001 171 1 1 2 0 2\n"
    "4 0KEL 0DB 1 1\n"
    "4 T          ATTENUATIONVSWR1      VSWR2      \n"
    "4 2 2 2 2",
    "AMP* 4 0001 172 1 1 2 0 600483\n"
    "13 0KEL 0R 0DEG 1R 0DEG 1R 0DEG 0R 0DEG 0DB 0W 0W 0W\n"
    "13 T   MS11PS11MS12PS12MS21PS21MS22PS22NF  IP3 P1DBPSAT\n"
    "13 2 2 2 2 2 2 2 2 2 2 2 2 2",
    "PSPLIT* 2 0001 173 1 2 2 0 0\n"
    "1 0KEL\n"
    "1 T \n"
    "1 2",
    "PCOMBIN* 2 0001 174 2 1 2 0 0\n"
    "1 0KEL\n"
    "1 T \n"
    "1 2",
    "COUPLER* 11 0001 175 2 2 2 0 0\n"
    "8 0KEL 3dB -100dB 3dB 1 1 1 1\n"
    "8 T          COUP_FACTORDIRECTIVITYLOSS       VSWR1      VSWR2      VSWR3      VSWR4      \n"
    "8 2 2 2 2 2 2 2 2",
    "WINDOW 13 0009 176 1 1 0 0 180000\n"
    "4 0 1 1 0\n"
    "4 NSAMP        WINDOW_LENGTHWINDOW_SHIFT WINDOW_TYPE  \n"
    "4 1 1 1 1",
    "INTLV 11 0009 177 1 1 0 0 180080\n"
    "2 0 0\n"
    "2 BLOCK_SIZE RANDOM_SEED\n"
    "2 1 2",
    "DEILV 11 0009 178 1 1 0 0 180080\n"
    "2 0 0\n"
    "2 BLOCK_SIZE RANDOM_SEED\n"
    "2 1 2",
    "RSCENC* 2 0009 179 1 1 0 0 180000\n"
    "3 0 0 0\n"
    "3 M G1G2\n"
    "3 1 1 1",
    "RSCDEC* 2 0009 180 1 1 0 0 180000\n"
    "3 0 0 0\n"
    "3 M G1G2\n"
    "3 1 1 1",
    "RSENC* 2 0009 181 1 1 0 0 180000\n"
    "4 0 1 1 0\n"
    "4 N K M P \n"
    "4 1 1 1 2",
    "RSDEC* 2 0009 182 1 1 0 0 180000\n"
    "4 0 1 1 0\n"
    "4 N K M P \n"
    "4 1 1 1 2",
    "MIXER3P* 4 0001 183 2 1 3 0 6005A3\n"
    "19 0KEL 0R 0DEG 0R 0DEG 1R 0DEG 0R 0DEG 0DB 0W 0W 0W 1 -1 10 0HZ 100GHZ 0W\n"
    "19 T   MS11PS11MS33PS33MS21PS21MS22PS22NF  IP3 P1DBPSATNRF NLO MAXOMINFMAXFMINP\n"
    "19 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2",
    "RMSP 4 0009 184 1 0 0 0 A82000\n"
    "1 0\n"
    "1 NAME\n"
    "1 1",
    "AVGPP 4 0009 185 1 0 0 0 A82000\n"
    "1 0\n"
    "1 NAME\n"
    "1 1",
    "VCA 8 0009 186 2 1 0 0 2600000\n"
    "2 1 0\n"
    "2 G       FORMAT_G\n"
    "2 1 2",
    "COUPLER* 11 0001 187 1 2 2 0 0\n"
    "7 0KEL 3dB -100dB 3dB 1 1 1\n"
    "7 T          COUP_FACTORDIRECTIVITYLOSS       VSWR1      VSWR2      VSWR3      \n"
    "7 2 2 2 2 2 2 2",
    "SWITCH1* 10 0009 188 2 1 0 0 180000\n"
    "1 0.5V\n"
    "1 VTHRESHOLD\n"
    "1 2",
    "SWITCH2* 10 0009 189 2 2 0 0 180000\n"
    "1 0.5V\n"
    "1 VTHRESHOLD\n"
    "1 2",
    "SWITCH3* 10 0009 190 3 1 0 0 180000\n"
    "1 0.5V\n"
    "1 VTHRESHOLD\n"
    "1 2",
};
