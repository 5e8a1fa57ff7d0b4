/* Payload records of the tool frames: one struct each with natural alignment,
 * fixed-width fields only. On the wire their multi-byte fields are big-endian;
 * the conversion tables (payload_tables.h) swap them in place. Bit fields of
 * the wire are plain bytes with mask accessors. */
#ifndef QE_TOOLLINK_PAYLOAD_RECORDS_H
#define QE_TOOLLINK_PAYLOAD_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BT_APPLICATION {
  uint16_t structSize;
  uint8_t app;
  uint8_t stages;
  uint16_t crc16;
  uint16_t usOptions;
  uint32_t userData;
  int16_t ssRdwnThreshold;
} BT_APPLICATION;

typedef struct BT_APPLICATION_TQFL {
  uint16_t structSize;
  uint8_t app;
  uint8_t stages;
  uint16_t crc16;
  uint16_t usOptions;
  uint32_t userData;
  float fRdwnThreshold;
} BT_APPLICATION_TQFL;

typedef struct _BT_SEQ10 {
  uint16_t usOffTime;
  uint16_t usOnTime;
  uint16_t usRepetitions;
} _BT_SEQ10;

typedef struct _BT_SEQ13 {
  int16_t ssThresholdTorqueEnd;
  int16_t ssMaxEvaluationTorque;
  int16_t ssMinEvaluationTorque;
  uint16_t usPhase1Angle;
  uint16_t usEvaluationAngle;
  uint16_t usEvaluationAngleOffset;
  uint8_t ubAboveLimitPercent;
  uint8_t ubBelowLimitPercent;
} _BT_SEQ13;

typedef struct _BT_SEQ13_TQFL {
  float fThresholdTorqueEnd;
  float fMaxEvaluationTorque;
  float fMinEvaluationTorque;
  uint16_t usPhase1Angle;
  uint16_t usEvaluationAngle;
  uint16_t usEvaluationAngleOffset;
  uint8_t ubAboveLimitPercent;
  uint8_t ubBelowLimitPercent;
} _BT_SEQ13_TQFL;

typedef struct _BT_SEQ3151 {
  uint16_t BlockAngle;
  uint16_t BlankingAngle;
  int16_t EvalLowTorque;
  uint16_t EvalLowAngle;
  uint16_t UnweightLowAngle;
  int16_t EvalHighTorque;
  uint16_t EvalHighAngle;
  uint16_t UnweightHighAngle;
  int16_t SafetyShutoffTorque;
  uint16_t MinAfterTTTime;
  uint16_t MaxAfterTTTime;
  int16_t SpeedSetpoint2;
} _BT_SEQ3151;

typedef struct _BT_SEQ3151_TQFL {
  uint16_t BlockAngle;
  uint16_t BlankingAngle;
  float evalLowTorque;
  uint16_t EvalLowAngle;
  uint16_t UnweightLowAngle;
  float evalHighTorque;
  uint16_t EvalHighAngle;
  uint16_t UnweightHighAngle;
  float safetyShutoffTorque;
  uint16_t MinAfterTTTime;
  uint16_t MaxAfterTTTime;
  int16_t SpeedSetpoint2;
  uint16_t antiNeckAngle;
  float antiNeckThreshold;
  uint8_t antiNeckPercent;
} _BT_SEQ3151_TQFL;

typedef struct _BT_SEQ32 {
  uint16_t BlankingAngle;
  int16_t EvalTorqueMin;
  int16_t EvalTorqueMax;
  int16_t EvalMaxTQRange;
  uint16_t EvalAngle;
  uint16_t SpeedChangeAngle;
  int16_t SpeedSetpoint2;
} _BT_SEQ32;

typedef struct _BT_SEQ32_TQFL {
  uint16_t BlankingAngle;
  uint16_t alignmentDummy;
  float evalTorqueMin;
  float evalTorqueMax;
  float evalMaxTQRange;
  uint16_t EvalAngle;
  uint16_t SpeedChangeAngle;
  int16_t SpeedSetpoint2;
} _BT_SEQ32_TQFL;

typedef struct _BT_SEQ33 {
  uint32_t ulOffTime;
  uint32_t ulOnTime;
  uint16_t usRepetitions;
} _BT_SEQ33;

typedef struct _BT_SEQ43 {
  int16_t SpeedAtStart;
  uint8_t ReverseApplication;
  uint8_t dummy;
} _BT_SEQ43;

typedef struct _BT_SEQ47 {
  int16_t torque1Min;
  int16_t torque1Max;
  uint16_t angle1;
  int16_t torque2Min;
  int16_t torque2Max;
  uint16_t angle2;
  int16_t safetyShutoffTorque;
} _BT_SEQ47;

typedef struct _BT_SEQ47_TQFL {
  float torque1Min;
  float torque1Max;
  float torque2Min;
  float torque2Max;
  uint16_t angle1;
  uint16_t angle2;
  float safetyShutoffTorque;
} _BT_SEQ47_TQFL;

typedef struct _BT_SEQ48 {
  int16_t ssTorque1Min;
  int16_t ssTorque1Max;
  uint16_t usAngle1;
  int16_t ssTorque2Min;
  int16_t ssTorque2Max;
  uint16_t usAngle2;
  int16_t SafetyShutoffTorque;
} _BT_SEQ48;

typedef struct _BT_SEQ48_TQFL {
  float fTorque1Min;
  float fTorque1Max;
  float fTorque2Min;
  float fTorque2Max;
  uint16_t usAngle1;
  uint16_t usAngle2;
  float safetyShutoffTorque;
} _BT_SEQ48_TQFL;

typedef struct _BT_SEQ50 {
  uint8_t flags;
} _BT_SEQ50;

typedef struct _BT_SEQ56 {
  uint16_t usAnglePhase2;
  int16_t ssMinTorquePhase2;
  int16_t ssMaxTorquePhase2;
  uint16_t usAnglePhase3;
  int16_t ssMinTorquePhase3;
  int16_t ssMaxTorquePhase3;
  uint16_t usAnglePhase4;
  int16_t ssMinTorquePhase4;
  int16_t ssMaxTorquePhase4;
  uint8_t ubAboveLimitPercent;
  uint16_t usSpeedChangeAngle;
  int16_t ssFinalSpeed;
} _BT_SEQ56;

typedef struct _BT_SEQ56_TQFL {
  float fMinTorquePhase2;
  float fMaxTorquePhase2;
  float fMinTorquePhase3;
  float fMaxTorquePhase3;
  float fMinTorquePhase4;
  float fMaxTorquePhase4;
  uint16_t usAnglePhase2;
  uint16_t usAnglePhase3;
  uint16_t usAnglePhase4;
  uint8_t ubAboveLimitPercent;
  uint8_t alignmentDummy;
  uint16_t usSpeedChangeAngle;
  int16_t ssFinalSpeed;
} _BT_SEQ56_TQFL;

typedef struct _BT_SEQ63 {
  int16_t ssGradientMin;
  int16_t ssGradientMax;
  uint8_t ubGradientShutoffPercent;
  uint8_t ubGradientAveragingFilter;
} _BT_SEQ63;

typedef struct _BT_SEQ63_TQFL {
  float fGradientMin;
  float fGradientMax;
  uint8_t ubGradientShutoffPercent;
  uint8_t ubGradientAveragingFilter;
} _BT_SEQ63_TQFL;

typedef struct _BT_SEQ73 {
  int16_t ssGradientMin;
  int16_t ssGradientMax;
  uint8_t ubGradientAveragingFilter;
} _BT_SEQ73;

typedef struct _BT_SEQ73_TQFL {
  float fGradientMin;
  float fGradientMax;
  uint8_t ubGradientAveragingFilter;
} _BT_SEQ73_TQFL;

typedef struct _BT_SEQ75 {
  int16_t ssGradientMin;
  int16_t ssGradientMax;
  uint8_t ubGradientAveragingFilter;
} _BT_SEQ75;

typedef struct _BT_SEQ75_TQFL {
  float fGradientMin;
  float fGradientMax;
  uint8_t ubGradientAveragingFilter;
} _BT_SEQ75_TQFL;

typedef struct _BT_SEQ78 {
  int16_t ssGradientMin;
  int16_t ssGradientMax;
  uint8_t ubGradientAveragingFilter;
} _BT_SEQ78;

typedef struct _BT_SEQ78_TQFL {
  float fGradientMin;
  float fGradientMax;
  uint8_t ubGradientAveragingFilter;
} _BT_SEQ78_TQFL;

typedef struct _BT_SEQ80 {
  uint8_t flags;
} _BT_SEQ80;

typedef struct COMM_GET_RESULT_EX_R {
  uint16_t structSize;
  uint8_t resultType;
  uint8_t dummy;
  uint32_t flags;
  uint32_t lastIdx;
} COMM_GET_RESULT_EX_R;

typedef struct BT_RUNDOWN {
  uint16_t structSize;
  uint16_t id;
  uint16_t graphicID;
  uint16_t usRdwnFlags;
  uint32_t result;
  uint8_t pos;
  uint8_t app;
  uint8_t repeatCnt;
  uint8_t repeat;
  uint8_t readyLastStage;
  uint8_t lastStage;
  uint8_t slotStatus;
  uint8_t ucEmergencyID;
  uint32_t timestamp;
  uint16_t usOKRdwnTimeout;
  uint8_t ucRdwnTimeout;
  uint8_t ucNOKRdwnTimeout;
  uint32_t servoErrBitsL;
  uint32_t servoErrBitsH;
  int32_t emsError;
  uint16_t emsErrorList[12];
} BT_RUNDOWN;

typedef struct BT_LINKING_INFO {
  uint16_t structSize;
  uint8_t group;
  uint8_t size;
  uint8_t ucBits; /* reserved bits 0 to 3, ucForceReverseAtFirstPos bit 4, ucEmergency bit 5, ucSetNIOResult bit 6, resetAfterNOK bit 7 */
  uint8_t result;
  uint8_t ucLinkingOfs;
  uint8_t ucLinkingTotal;
  uint8_t ucJobTimeout;
  uint8_t ucBatchMode;
  uint8_t ucPosition;
  uint8_t dummy;
  uint32_t userData;
} BT_LINKING_INFO;

typedef struct BT_PARTID {
  uint16_t structSize;
  uint8_t enable;
  uint8_t ucLength;
  uint8_t ucBits; /* reserved bits 0 to 6, partIDNeeded bit 7 */
  uint8_t dummy;
  int8_t partID[26];
} BT_PARTID;

typedef struct SEQ3151 {
  uint32_t ulDummy;
} SEQ3151;

typedef struct SEQ47 {
  int16_t door1Torque;
  int16_t door2Torque;
} SEQ47;

typedef struct SEQ48 {
  int16_t ssDoor1Torque;
  int16_t ssDoor2Torque;
} SEQ48;

typedef struct SEQ32 {
  int16_t ssAveragedTorque;
  int16_t ssShutOffPoint;
  int16_t ssMinTQ;
  int16_t ssMaxTQ;
  int16_t ssTQRange;
} SEQ32;

typedef struct SEQ56 {
  uint16_t usPhase2Angle;
  int16_t ssPhase2MinTorque;
  int16_t ssPhase2MaxTorque;
  uint16_t usPhase3Angle;
  int16_t ssPhase3MinTorque;
  int16_t ssPhase3MaxTorque;
  uint16_t usPhase4Angle;
  int16_t ssPhase4MinTorque;
  int16_t ssPhase4MaxTorque;
} SEQ56;

typedef struct SEQ75 {
  int16_t ssLastGradient;
  int16_t ssMinGradient;
  int16_t ssMaxGradient;
} SEQ75;

typedef struct SEQ73 {
  int16_t ssLastGradient;
  int16_t ssMinGradient;
  int16_t ssMaxGradient;
} SEQ73;

typedef struct SEQ78 {
  int16_t ssLastGradient;
  int16_t ssMinGradient;
  int16_t ssMaxGradient;
} SEQ78;

typedef struct SEQ63 {
  int16_t ssLastGradient;
  int16_t ssMinGradient;
  int16_t ssMaxGradient;
} SEQ63;

typedef struct SEQ80 {
  uint8_t flags;
} SEQ80;

typedef struct BT_SEQ3151 {
  uint32_t ulDummy;
} BT_SEQ3151;

typedef struct BT_SEQ47 {
  float door1Torque;
  float door2Torque;
  float maxStageTorqueNm;
  float maxStageTorque2Nm;
} BT_SEQ47;

typedef struct BT_SEQ48 {
  float fDoor1Torque;
  float fDoor2Torque;
  float fMaxStageTorqueNm;
  float fMaxStageTorque2Nm;
} BT_SEQ48;

typedef struct BT_SEQ32 {
  float fAveragedTorque;
  float fShutOffPoint;
  float fMinTQ;
  float fMaxTQ;
  float fTQRange;
} BT_SEQ32;

typedef struct BT_SEQ56 {
  float fPhase2MinTorque;
  float fPhase2MaxTorque;
  float fPhase3MinTorque;
  float fPhase3MaxTorque;
  float fPhase4MinTorque;
  float fPhase4MaxTorque;
  uint16_t usPhase2Angle;
  uint16_t usPhase3Angle;
  uint16_t usPhase4Angle;
} BT_SEQ56;

typedef struct BT_SEQ75 {
  float fLastGradient;
  float fMinGradient;
  float fMaxGradient;
} BT_SEQ75;

typedef struct BT_SEQ73 {
  float fLastGradient;
  float fMinGradient;
  float fMaxGradient;
} BT_SEQ73;

typedef struct BT_SEQ78 {
  float fLastGradient;
  float fMinGradient;
  float fMaxGradient;
} BT_SEQ78;

typedef struct BT_SEQ63 {
  float fLastGradient;
  float fMinGradient;
  float fMaxGradient;
} BT_SEQ63;

typedef struct BT_SEQ80 {
  uint8_t flags;
} BT_SEQ80;

typedef struct COMM_SET_TASK_EX_APP {
  uint16_t structSize;
  uint8_t app;
  uint8_t repeats;
  uint16_t appCRC16;
  uint8_t ucRdwnTimeout;
  uint8_t ucNOKRdwnTimeout;
  char userText[12];
  uint16_t usOKRdwnTimeout;
  uint8_t ucBatchMode;
  uint8_t dummy;
} COMM_SET_TASK_EX_APP;

typedef struct COMM_SET_TASK_EX_R {
  uint16_t structSize;
  uint16_t freeSlots;
  uint8_t appOK[96];
} COMM_SET_TASK_EX_R;

typedef struct COMM_SET_TASK_EX_R_STATUS {
  uint16_t usStructSize;
  uint16_t usDummy;
  uint32_t ulToolLocks;
  uint32_t ulToolFlags;
} COMM_SET_TASK_EX_R_STATUS;

typedef struct COMM_RELEASE_RESULTS_R {
  uint16_t usStructSize;
  uint16_t usDummy;
  uint32_t ulToolLocks;
  uint32_t ulToolFlags;
} COMM_RELEASE_RESULTS_R;

typedef struct ST_BT_LOGBOOK_ENTRY {
  uint16_t usStructSize;
  uint16_t errType;
  uint32_t date;
  uint32_t time;
  uint32_t errorCode;
  uint32_t errorCodeH;
  char infotext[64];
  uint32_t infolen;
  char filename[16];
  uint32_t lineNumber;
} ST_BT_LOGBOOK_ENTRY;

typedef struct ST_BT_GRAPHIC_LIST {
  uint32_t Start;
  uint32_t End;
  uint32_t PointTq1;
} ST_BT_GRAPHIC_LIST;
typedef ST_BT_GRAPHIC_LIST BT_GRAPHIC_LIST;

typedef struct ST_BT_GRAPHIC_HEADER {
  uint32_t AllNumberTq;
  uint16_t AllNumberStages;
  uint16_t reserved;
  int16_t CalVoltage1;
  int16_t ZeroVoltage1;
  int32_t PointTq1;
  uint32_t Start;
  float GainAdjustment;
} ST_BT_GRAPHIC_HEADER;
typedef ST_BT_GRAPHIC_HEADER BT_GRAPHIC_HEADER;

typedef struct COMM_GET_GRAPHIC_HDR_R {
  BT_GRAPHIC_LIST tmStageGraphic[6];
  BT_GRAPHIC_HEADER GraphicHeader;
} COMM_GET_GRAPHIC_HDR_R;

typedef struct ST_BT_ENH_GRAPHIC_LIST {
  uint32_t Start;
  uint32_t End;
  uint32_t PointTq1;
  uint32_t GradientEnd;
} ST_BT_ENH_GRAPHIC_LIST;
typedef ST_BT_ENH_GRAPHIC_LIST BT_ENH_GRAPHIC_LIST;

typedef struct ST_BT_ENH_GRAPHIC_HEADER {
  uint32_t AllNumberTq;
  uint16_t AllNumberStages;
  uint16_t reserved;
  int16_t CalVoltage1;
  int16_t ZeroVoltage1;
  int32_t PointTq1;
  uint32_t Start;
  float GainAdjustment;
  float speedDivisor;
  float currentDivisor;
  float timeDivisor;
  uint16_t mask;
  uint16_t mode;
  uint16_t graphPointSize;
  uint16_t dummy;
} ST_BT_ENH_GRAPHIC_HEADER;
typedef ST_BT_ENH_GRAPHIC_HEADER BT_ENH_GRAPHIC_HEADER;

typedef struct COMM_GET_ENH_GRAPHIC_HDR_R {
  BT_ENH_GRAPHIC_LIST tmStageGraphic[6];
  BT_ENH_GRAPHIC_HEADER GraphicHeader;
} COMM_GET_ENH_GRAPHIC_HDR_R;

typedef struct COMM_TOOL_NOTIFICATION_CONFIGURATION {
  uint16_t usStructSize;
  uint8_t type;
  uint8_t active;
  uint8_t mode;
  uint8_t condition;
  uint16_t duration;
} COMM_TOOL_NOTIFICATION_CONFIGURATION;

typedef struct COMM_REMOTE_LED_CONTROL_SETTINGS {
  uint16_t usSize;
  uint8_t ucControlMask;
  uint8_t ucRed;
  uint8_t ucGreen;
  uint8_t ucBlue;
  uint8_t ucFlashPeriod;
  uint8_t ucDummy;
  uint32_t ulTimeoutInMs;
} COMM_REMOTE_LED_CONTROL_SETTINGS;

typedef struct ST_AREA_HEADER {
  uint16_t length;
  uint16_t version;
  uint16_t crc;
  uint16_t dummy;
} ST_AREA_HEADER;

typedef struct ST_SWCONFIG {
  ST_AREA_HEADER header;
  uint32_t keepAliveTime;
  uint32_t powerOffTime;
  uint32_t powerOffWarnTime;
  uint16_t warningMain;
  uint16_t language;
} ST_SWCONFIG;

typedef struct ST_BATTERY_LIMIT {
  uint16_t usShutOffMain;
  uint16_t usWarningLithium;
  uint16_t usShutOffLithium;
} ST_BATTERY_LIMIT;

typedef struct COMM_ERROR_R {
  uint16_t usStructSize;
  uint16_t usErrorCode;
  uint32_t ulToolLocks;
  uint32_t ulToolFlags;
} COMM_ERROR_R;

typedef struct COMM_QUVO_TOOL_TYPE {
  uint32_t type;
} COMM_QUVO_TOOL_TYPE;

typedef union BT_PARAMETERSET_UN {
  _BT_SEQ10 seq10;
  _BT_SEQ13 seq13;
  _BT_SEQ3151 seq3151;
  _BT_SEQ32 seq32;
  _BT_SEQ33 seq33;
  _BT_SEQ43 seq43;
  _BT_SEQ47 seq47;
  _BT_SEQ48 seq48;
  _BT_SEQ50 seq50;
  _BT_SEQ56 seq56;
  _BT_SEQ63 seq63;
  _BT_SEQ73 seq73;
  _BT_SEQ75 seq75;
  _BT_SEQ78 seq78;
  _BT_SEQ80 seq80;
} BT_PARAMETERSET_UN;

typedef struct BT_PARAMETERSET {
  uint16_t structSize;
  int16_t TriggerTorque;
  int16_t ThresholdTorque;
  int16_t MinTorque;
  int16_t ShutoffTorque;
  int16_t MaxTorque;
  uint16_t MinAngle;
  uint16_t ShutoffAngle;
  uint16_t MaxAngle;
  int16_t SpeedSetpoint;
  uint16_t MaxFasteningTime;
  uint16_t DelayTime;
  uint16_t StartPulseTime;
  uint16_t AfterRunTime;
  uint8_t FasteningSequence;
  uint8_t FilterFactor;
  uint8_t ucRedControl;
  uint8_t ucOptions;
  uint16_t usKt;
  uint16_t usDelta;
  uint16_t usStickSlipNumber;
  uint16_t usStickSlipTime;
  uint16_t usNutSlideThreshold;
  uint16_t usNutSlideAngle;
  uint32_t userData;
  BT_PARAMETERSET_UN un;
} BT_PARAMETERSET;

typedef union BT_PARAMETERSET_TQFL_UN {
  _BT_SEQ10 seq10;
  _BT_SEQ13_TQFL seq13;
  _BT_SEQ3151_TQFL seq3151;
  _BT_SEQ32_TQFL seq32;
  _BT_SEQ33 seq33;
  _BT_SEQ43 seq43;
  _BT_SEQ47_TQFL seq47;
  _BT_SEQ48_TQFL seq48;
  _BT_SEQ50 seq50;
  _BT_SEQ56_TQFL seq56;
  _BT_SEQ63_TQFL seq63;
  _BT_SEQ73_TQFL seq73;
  _BT_SEQ75_TQFL seq75;
  _BT_SEQ78_TQFL seq78;
  _BT_SEQ80 seq80;
} BT_PARAMETERSET_TQFL_UN;

typedef struct BT_PARAMETERSET_TQFL {
  uint16_t structSize;
  uint16_t dummy;
  float triggerTorque;
  float thresholdTorque;
  float minTorque;
  float shutoffTorque;
  float maxTorque;
  uint16_t MinAngle;
  uint16_t ShutoffAngle;
  uint16_t MaxAngle;
  int16_t SpeedSetpoint;
  uint16_t MaxFasteningTime;
  uint16_t DelayTime;
  uint16_t StartPulseTime;
  uint16_t AfterRunTime;
  uint8_t FasteningSequence;
  uint8_t FilterFactor;
  uint8_t ucRedControl;
  uint8_t ucOptions;
  uint16_t usKt;
  uint16_t usDelta;
  uint16_t usStickSlipNumber;
  uint16_t usStickSlipTime;
  float fNutSlideThreshold;
  uint16_t usNutSlideAngle;
  uint16_t alignmentDummy;
  uint32_t userData;
  BT_PARAMETERSET_TQFL_UN un;
} BT_PARAMETERSET_TQFL;

typedef union BT_STAGE_RESULT_TQFL_UN {
  BT_SEQ3151 seq3151;
  BT_SEQ47 seq47;
  BT_SEQ48 seq48;
  BT_SEQ32 seq32;
  BT_SEQ56 seq56;
  BT_SEQ75 seq75;
  BT_SEQ73 seq73;
  BT_SEQ78 seq78;
  BT_SEQ63 seq63;
  BT_SEQ80 seq80;
} BT_STAGE_RESULT_TQFL_UN;

typedef struct BT_STAGE_RESULT_TQFL {
  uint16_t structSize;
  uint16_t usTimeAfterThreshold;
  uint32_t status;
  uint32_t ulStatus2;
  float fTorque;
  float fTorque2;
  uint16_t angle;
  uint16_t angle2;
  uint8_t sequence;
  uint8_t ubResultType;
  uint8_t shutoffReason;
  uint8_t ucInfo;
  float fEvalMin;
  float fEvalMax;
  uint32_t ulWarn;
  float fPeakTorque;
  uint16_t durationMs;
  BT_STAGE_RESULT_TQFL_UN un;
} BT_STAGE_RESULT_TQFL;

typedef union SEQ_DEPENDANT {
  SEQ3151 seq3151;
  SEQ47 seq47;
  SEQ48 seq48;
  SEQ32 seq32;
  SEQ56 seq56;
  SEQ75 seq75;
  SEQ73 seq73;
  SEQ78 seq78;
  SEQ63 seq63;
  SEQ80 seq80;
} SEQ_DEPENDANT;

typedef struct COMM_REMOTE_LED_CONTROL {
  uint16_t usSize;
  uint16_t usDummy;
  COMM_REMOTE_LED_CONTROL_SETTINGS led;
  COMM_REMOTE_LED_CONTROL_SETTINGS offlineLed;
  COMM_REMOTE_LED_CONTROL_SETTINGS backOnlineLed;
} COMM_REMOTE_LED_CONTROL;

typedef struct ST_HWCONFIG {
  ST_AREA_HEADER header;
  uint8_t nrExpansionBoards;
  uint8_t nrLeds;
  uint8_t nrInis;
  uint8_t expBoardConfig[8];
  char ToolType[24];
  char ToolIDNr[18];
  char ToolSNr[9];
  uint32_t ToolConfig;
  char cMACAddress[12];
  uint32_t displayChangeTime;
  uint32_t displayChangeTimeAfterKeypressed;
  uint32_t ledFlashKeepAliveOffTime;
  uint32_t ledFlashKeepAliveOnTime;
  uint32_t ledFlashOffTime;
  uint32_t ledFlashOnTime;
  uint32_t powerOffChangeBattery;
  ST_BATTERY_LIMIT batteryLimits;
} ST_HWCONFIG;

typedef struct BT_STAGE_RESULT {
  uint16_t structSize;
  uint16_t usTimeAfterThreshold;
  uint32_t status;
  uint32_t ulStatus2;
  int16_t torque;
  int16_t torque2;
  uint16_t angle;
  uint16_t angle2;
  uint8_t sequence;
  uint8_t ubResultType;
  uint8_t shutoffReason;
  uint8_t ucInfo;
  int16_t ssEvalMin;
  int16_t ssEvalMax;
  uint32_t ulWarn;
  SEQ_DEPENDANT un;
  int16_t peakTorque;
  uint16_t durationMs;
} BT_STAGE_RESULT;

/* The record is also known as COMM_TOOL_TYPE: the tool's sub-type. */
typedef COMM_QUVO_TOOL_TYPE COMM_TOOL_TYPE;
typedef ST_BT_LOGBOOK_ENTRY BT_LOGBOOK_ENTRY;

/* Byte 4 of BT_LINKING_INFO. */
#define BT_LINKING_FORCE_REVERSE_AT_FIRST_POS 0x10
#define BT_LINKING_EMERGENCY 0x20
#define BT_LINKING_SET_NIO_RESULT 0x40
#define BT_LINKING_RESET_AFTER_NOK 0x80
/* Byte 4 of BT_PARTID. */
#define BT_PARTID_NEEDED 0x80

/* Connect request (command 160). */
#define CONN_INFO_TYPE_NONE 0
#define CONN_INFO_TYPE_VERSION 1
#define CONN_INFO_TYPE_DATE 2
#define CONN_INFO_TYPE_SEQ 3
#define CONN_INFO_TYPE_DEVICE 4
#define CONN_INFO_TYPE_VERSION_EXT 5
#define CONN_INFO_TYPE_FEATURE_LIST 6
#define COMM_INFO_TYPE_HWTYPE 7
#define COMM_FIX_HYBRID_STRUCTURE 0x01
#define COMM_FORCE_OVT_UPDATE 0x02

typedef struct COMM_CONNECT {
  uint16_t sessionID; /* host order: no table converts it */
  uint8_t infoType;
  uint8_t ucCommLayer;
  uint32_t ulControllerIp;
  uint16_t usControllerPort;
  uint8_t ucOptions;
  uint8_t ucDummy;
  uint32_t aulFeatureList[4];
  uint32_t controllerIp2;
  char controllerName[14];
  uint16_t usHwType;
  uint16_t usHwRevision;
} COMM_CONNECT;

/* Connect reply. */
typedef struct COMM_CONNECT_R_VER {
  union {
    uint32_t ver;
    struct {
      uint16_t build;
      uint8_t minorVersion;
      uint8_t majorVersion;
    } stVer;
  } unVer;
  char suffix[7];
  uint8_t ucProtocolLayer; /* OVT_COMM_LAYER_GENERATION_V0 .. _V12 */
} COMM_CONNECT_R_VER;

typedef struct COMM_CONNECT_R {
  uint32_t masterID;
  char toolSerial[9];
  uint8_t ucWlanType;
  uint8_t ucPortWlanTypeEx; /* portType bits 0-1, ucWlanTypeEx bits 2-7 */
  char toolConfig;          /* TOOL_CFG_ bits */
  COMM_CONNECT_R_VER ver;
  char buildDate[24];
  char acSeq[32];
  uint32_t ulToolCfgEx;
  uint8_t ucCountry;
  uint8_t ucToolConnectionState;
  uint8_t ucToolType;
  uint8_t ucDummy;
  uint32_t usSupportedWlanStandards;
  uint32_t ulDummy2;
  uint32_t ulSNumber;
  char ucRevision[8];
  uint32_t aulFeatureList[4];
  uint16_t usHwType;
  uint16_t usHwRevision;
} COMM_CONNECT_R;

static inline uint8_t COMM_CONNECT_R_portType(const COMM_CONNECT_R* r) { return r->ucPortWlanTypeEx & 0x03; }
static inline uint8_t COMM_CONNECT_R_wlanTypeEx(const COMM_CONNECT_R* r) { return r->ucPortWlanTypeEx >> 2; }

/* How much of the reply the tool sends, by what it was asked for. */
#define COMM_CONNECT_R_LEN_0 16
#define COMM_CONNECT_R_LEN_1 28
#define COMM_CONNECT_R_LEN_2 52
#define COMM_CONNECT_R_LEN_3 84
#define COMM_CONNECT_R_LEN_4 100
#define COMM_CONNECT_R_LEN_5 104
#define COMM_CONNECT_R_LEN_6 128
#define COMM_CONNECT_R_LEN_7 132

typedef struct BT_BARCODE_LEN {
  uint8_t ucLen1;
  uint8_t ucLen2;
} BT_BARCODE_LEN;

/* System settings (command 10). */
typedef struct BT_SYSTEM_SETTINGS {
  uint16_t structSize;
  uint8_t NOKStartRelease;
  uint8_t NumberOfRejects;
  uint8_t RejectMethod;
  uint8_t Language;
  uint8_t TorqueUnits;
  uint8_t DateFormat;
  uint16_t BatteryLowLevel;
  uint8_t bSyncAfterNOK;
  uint8_t FrontLEDMode;
  uint16_t beeperLength;
  uint16_t usInputTimeout;
  uint32_t ulOptions;
  uint32_t FrontLEDTimeout;
  uint8_t bReverseAfterNOK;
  uint8_t bReverseForbidden;
  uint8_t ucBarcodeTimeout;
  uint8_t ucSyncTimeout;
  uint8_t ucLeftButtonMode;
  uint8_t ucDelayRC;
  int16_t ssAngleCountingThreshold;
  uint16_t usDisplayOffTimeout;
  uint16_t usServoOffTimeout;
  uint16_t usToolOffTimeout;
  uint16_t usRFOfflineTimeout;
  uint16_t usIRDAOfflineTimeout;
  uint8_t ucOfflineOptions;
  uint8_t ucReverseConfiguration;
  uint32_t ulBarcodeType;
  BT_BARCODE_LEN astBarcodeLen[8];
  uint32_t ulServiceWarning;
  uint32_t ulEmergencyBarcodeType;
  uint32_t ulSoftwareOptions1;
  uint32_t ulSoftwareOptions2;
  uint32_t ulSoftwareOptions3;
  uint32_t ulSoftwareOptions4;
  uint8_t ubBarcodeCheckDigitVerificationInterleaved2of5;
  uint8_t ubBarcodeCheckDigitVerificationCode11;
  uint8_t ubBarcodeCheckDigitsMsi;
  uint32_t ulBarcodeCheckDigitTransmit;
  uint8_t ubBarcodeCheckDigitCode39;
  uint8_t ubBarcodeCheckDigitAlgorithmMsi;
  uint8_t enhancedTraceDiffBeforeTTQ;
  uint8_t enhancedTraceCompBeforeTTQ;
  uint8_t enhancedTraceCompAfterTTQ;
} BT_SYSTEM_SETTINGS;

/* WLAN settings (command 171). */
typedef struct BT_WLAN_SETTINGS {
  char acSSID[33];
  uint8_t ucAP;
  uint8_t ucChannel;
  uint8_t ucShortPreamble;
  uint8_t ucSecurity;
  uint8_t ucTransPwr;
  union {
    struct {
      uint8_t ucKey;
      char acKey1[67];
    } stWEP;
    struct {
      char acPhrase[65];
      uint8_t ucDummy;
    } stWPA_PP;
    struct {
      char acUsername[33];
      char acPassword[33];
      uint8_t ucDummy;
    } stLEAP;
  } unKeys;
  uint8_t ucDummy[2];
  uint8_t ucTXRate;
  uint8_t ucDHCP;
  uint8_t ucTransport;
  uint8_t ucNoGarp;
  uint32_t ulIP;
  uint32_t ulSubnet;
  uint32_t ulGateway;
  uint8_t ucCountryCode;
  uint8_t ucDummy2[3];
  char acHostname[64];
  uint8_t aucEnabledChannels[32];
  uint16_t usABGNMode;
  uint8_t ucRoamingAggress;
  uint8_t ucOptions;
  uint8_t aucEnabledChannels2[32];
} BT_WLAN_SETTINGS;

#ifdef __cplusplus
}

#define QE_RECORD_SIZE(T, n) static_assert(sizeof(T) == (n), #T " has the wire size")
#define QE_RECORD_FIELD(T, f, o) static_assert(offsetof(T, f) == (o), #T "." #f " lies at its wire offset")

QE_RECORD_FIELD(BT_APPLICATION, structSize, 0);
QE_RECORD_FIELD(BT_APPLICATION, app, 2);
QE_RECORD_FIELD(BT_APPLICATION, stages, 3);
QE_RECORD_FIELD(BT_APPLICATION, crc16, 4);
QE_RECORD_FIELD(BT_APPLICATION, usOptions, 6);
QE_RECORD_FIELD(BT_APPLICATION, userData, 8);
QE_RECORD_FIELD(BT_APPLICATION, ssRdwnThreshold, 12);
QE_RECORD_SIZE(BT_APPLICATION, 16);
QE_RECORD_FIELD(BT_APPLICATION_TQFL, structSize, 0);
QE_RECORD_FIELD(BT_APPLICATION_TQFL, app, 2);
QE_RECORD_FIELD(BT_APPLICATION_TQFL, stages, 3);
QE_RECORD_FIELD(BT_APPLICATION_TQFL, crc16, 4);
QE_RECORD_FIELD(BT_APPLICATION_TQFL, usOptions, 6);
QE_RECORD_FIELD(BT_APPLICATION_TQFL, userData, 8);
QE_RECORD_FIELD(BT_APPLICATION_TQFL, fRdwnThreshold, 12);
QE_RECORD_SIZE(BT_APPLICATION_TQFL, 16);
QE_RECORD_FIELD(_BT_SEQ10, usOffTime, 0);
QE_RECORD_FIELD(_BT_SEQ10, usOnTime, 2);
QE_RECORD_FIELD(_BT_SEQ10, usRepetitions, 4);
QE_RECORD_SIZE(_BT_SEQ10, 6);
QE_RECORD_FIELD(_BT_SEQ13, ssThresholdTorqueEnd, 0);
QE_RECORD_FIELD(_BT_SEQ13, ssMaxEvaluationTorque, 2);
QE_RECORD_FIELD(_BT_SEQ13, ssMinEvaluationTorque, 4);
QE_RECORD_FIELD(_BT_SEQ13, usPhase1Angle, 6);
QE_RECORD_FIELD(_BT_SEQ13, usEvaluationAngle, 8);
QE_RECORD_FIELD(_BT_SEQ13, usEvaluationAngleOffset, 10);
QE_RECORD_FIELD(_BT_SEQ13, ubAboveLimitPercent, 12);
QE_RECORD_FIELD(_BT_SEQ13, ubBelowLimitPercent, 13);
QE_RECORD_SIZE(_BT_SEQ13, 14);
QE_RECORD_FIELD(_BT_SEQ13_TQFL, fThresholdTorqueEnd, 0);
QE_RECORD_FIELD(_BT_SEQ13_TQFL, fMaxEvaluationTorque, 4);
QE_RECORD_FIELD(_BT_SEQ13_TQFL, fMinEvaluationTorque, 8);
QE_RECORD_FIELD(_BT_SEQ13_TQFL, usPhase1Angle, 12);
QE_RECORD_FIELD(_BT_SEQ13_TQFL, usEvaluationAngle, 14);
QE_RECORD_FIELD(_BT_SEQ13_TQFL, usEvaluationAngleOffset, 16);
QE_RECORD_FIELD(_BT_SEQ13_TQFL, ubAboveLimitPercent, 18);
QE_RECORD_FIELD(_BT_SEQ13_TQFL, ubBelowLimitPercent, 19);
QE_RECORD_SIZE(_BT_SEQ13_TQFL, 20);
QE_RECORD_FIELD(_BT_SEQ3151, BlockAngle, 0);
QE_RECORD_FIELD(_BT_SEQ3151, BlankingAngle, 2);
QE_RECORD_FIELD(_BT_SEQ3151, EvalLowTorque, 4);
QE_RECORD_FIELD(_BT_SEQ3151, EvalLowAngle, 6);
QE_RECORD_FIELD(_BT_SEQ3151, UnweightLowAngle, 8);
QE_RECORD_FIELD(_BT_SEQ3151, EvalHighTorque, 10);
QE_RECORD_FIELD(_BT_SEQ3151, EvalHighAngle, 12);
QE_RECORD_FIELD(_BT_SEQ3151, UnweightHighAngle, 14);
QE_RECORD_FIELD(_BT_SEQ3151, SafetyShutoffTorque, 16);
QE_RECORD_FIELD(_BT_SEQ3151, MinAfterTTTime, 18);
QE_RECORD_FIELD(_BT_SEQ3151, MaxAfterTTTime, 20);
QE_RECORD_FIELD(_BT_SEQ3151, SpeedSetpoint2, 22);
QE_RECORD_SIZE(_BT_SEQ3151, 24);
QE_RECORD_FIELD(_BT_SEQ3151_TQFL, BlockAngle, 0);
QE_RECORD_FIELD(_BT_SEQ3151_TQFL, BlankingAngle, 2);
QE_RECORD_FIELD(_BT_SEQ3151_TQFL, evalLowTorque, 4);
QE_RECORD_FIELD(_BT_SEQ3151_TQFL, EvalLowAngle, 8);
QE_RECORD_FIELD(_BT_SEQ3151_TQFL, UnweightLowAngle, 10);
QE_RECORD_FIELD(_BT_SEQ3151_TQFL, evalHighTorque, 12);
QE_RECORD_FIELD(_BT_SEQ3151_TQFL, EvalHighAngle, 16);
QE_RECORD_FIELD(_BT_SEQ3151_TQFL, UnweightHighAngle, 18);
QE_RECORD_FIELD(_BT_SEQ3151_TQFL, safetyShutoffTorque, 20);
QE_RECORD_FIELD(_BT_SEQ3151_TQFL, MinAfterTTTime, 24);
QE_RECORD_FIELD(_BT_SEQ3151_TQFL, MaxAfterTTTime, 26);
QE_RECORD_FIELD(_BT_SEQ3151_TQFL, SpeedSetpoint2, 28);
QE_RECORD_FIELD(_BT_SEQ3151_TQFL, antiNeckAngle, 30);
QE_RECORD_FIELD(_BT_SEQ3151_TQFL, antiNeckThreshold, 32);
QE_RECORD_FIELD(_BT_SEQ3151_TQFL, antiNeckPercent, 36);
QE_RECORD_SIZE(_BT_SEQ3151_TQFL, 40);
QE_RECORD_FIELD(_BT_SEQ32, BlankingAngle, 0);
QE_RECORD_FIELD(_BT_SEQ32, EvalTorqueMin, 2);
QE_RECORD_FIELD(_BT_SEQ32, EvalTorqueMax, 4);
QE_RECORD_FIELD(_BT_SEQ32, EvalMaxTQRange, 6);
QE_RECORD_FIELD(_BT_SEQ32, EvalAngle, 8);
QE_RECORD_FIELD(_BT_SEQ32, SpeedChangeAngle, 10);
QE_RECORD_FIELD(_BT_SEQ32, SpeedSetpoint2, 12);
QE_RECORD_SIZE(_BT_SEQ32, 14);
QE_RECORD_FIELD(_BT_SEQ32_TQFL, BlankingAngle, 0);
QE_RECORD_FIELD(_BT_SEQ32_TQFL, alignmentDummy, 2);
QE_RECORD_FIELD(_BT_SEQ32_TQFL, evalTorqueMin, 4);
QE_RECORD_FIELD(_BT_SEQ32_TQFL, evalTorqueMax, 8);
QE_RECORD_FIELD(_BT_SEQ32_TQFL, evalMaxTQRange, 12);
QE_RECORD_FIELD(_BT_SEQ32_TQFL, EvalAngle, 16);
QE_RECORD_FIELD(_BT_SEQ32_TQFL, SpeedChangeAngle, 18);
QE_RECORD_FIELD(_BT_SEQ32_TQFL, SpeedSetpoint2, 20);
QE_RECORD_SIZE(_BT_SEQ32_TQFL, 24);
QE_RECORD_FIELD(_BT_SEQ33, ulOffTime, 0);
QE_RECORD_FIELD(_BT_SEQ33, ulOnTime, 4);
QE_RECORD_FIELD(_BT_SEQ33, usRepetitions, 8);
QE_RECORD_SIZE(_BT_SEQ33, 12);
QE_RECORD_FIELD(_BT_SEQ43, SpeedAtStart, 0);
QE_RECORD_FIELD(_BT_SEQ43, ReverseApplication, 2);
QE_RECORD_FIELD(_BT_SEQ43, dummy, 3);
QE_RECORD_SIZE(_BT_SEQ43, 4);
QE_RECORD_FIELD(_BT_SEQ47, torque1Min, 0);
QE_RECORD_FIELD(_BT_SEQ47, torque1Max, 2);
QE_RECORD_FIELD(_BT_SEQ47, angle1, 4);
QE_RECORD_FIELD(_BT_SEQ47, torque2Min, 6);
QE_RECORD_FIELD(_BT_SEQ47, torque2Max, 8);
QE_RECORD_FIELD(_BT_SEQ47, angle2, 10);
QE_RECORD_FIELD(_BT_SEQ47, safetyShutoffTorque, 12);
QE_RECORD_SIZE(_BT_SEQ47, 14);
QE_RECORD_FIELD(_BT_SEQ47_TQFL, torque1Min, 0);
QE_RECORD_FIELD(_BT_SEQ47_TQFL, torque1Max, 4);
QE_RECORD_FIELD(_BT_SEQ47_TQFL, torque2Min, 8);
QE_RECORD_FIELD(_BT_SEQ47_TQFL, torque2Max, 12);
QE_RECORD_FIELD(_BT_SEQ47_TQFL, angle1, 16);
QE_RECORD_FIELD(_BT_SEQ47_TQFL, angle2, 18);
QE_RECORD_FIELD(_BT_SEQ47_TQFL, safetyShutoffTorque, 20);
QE_RECORD_SIZE(_BT_SEQ47_TQFL, 24);
QE_RECORD_FIELD(_BT_SEQ48, ssTorque1Min, 0);
QE_RECORD_FIELD(_BT_SEQ48, ssTorque1Max, 2);
QE_RECORD_FIELD(_BT_SEQ48, usAngle1, 4);
QE_RECORD_FIELD(_BT_SEQ48, ssTorque2Min, 6);
QE_RECORD_FIELD(_BT_SEQ48, ssTorque2Max, 8);
QE_RECORD_FIELD(_BT_SEQ48, usAngle2, 10);
QE_RECORD_FIELD(_BT_SEQ48, SafetyShutoffTorque, 12);
QE_RECORD_SIZE(_BT_SEQ48, 14);
QE_RECORD_FIELD(_BT_SEQ48_TQFL, fTorque1Min, 0);
QE_RECORD_FIELD(_BT_SEQ48_TQFL, fTorque1Max, 4);
QE_RECORD_FIELD(_BT_SEQ48_TQFL, fTorque2Min, 8);
QE_RECORD_FIELD(_BT_SEQ48_TQFL, fTorque2Max, 12);
QE_RECORD_FIELD(_BT_SEQ48_TQFL, usAngle1, 16);
QE_RECORD_FIELD(_BT_SEQ48_TQFL, usAngle2, 18);
QE_RECORD_FIELD(_BT_SEQ48_TQFL, safetyShutoffTorque, 20);
QE_RECORD_SIZE(_BT_SEQ48_TQFL, 24);
QE_RECORD_FIELD(_BT_SEQ50, flags, 0);
QE_RECORD_SIZE(_BT_SEQ50, 1);
QE_RECORD_FIELD(_BT_SEQ56, usAnglePhase2, 0);
QE_RECORD_FIELD(_BT_SEQ56, ssMinTorquePhase2, 2);
QE_RECORD_FIELD(_BT_SEQ56, ssMaxTorquePhase2, 4);
QE_RECORD_FIELD(_BT_SEQ56, usAnglePhase3, 6);
QE_RECORD_FIELD(_BT_SEQ56, ssMinTorquePhase3, 8);
QE_RECORD_FIELD(_BT_SEQ56, ssMaxTorquePhase3, 10);
QE_RECORD_FIELD(_BT_SEQ56, usAnglePhase4, 12);
QE_RECORD_FIELD(_BT_SEQ56, ssMinTorquePhase4, 14);
QE_RECORD_FIELD(_BT_SEQ56, ssMaxTorquePhase4, 16);
QE_RECORD_FIELD(_BT_SEQ56, ubAboveLimitPercent, 18);
QE_RECORD_FIELD(_BT_SEQ56, usSpeedChangeAngle, 20);
QE_RECORD_FIELD(_BT_SEQ56, ssFinalSpeed, 22);
QE_RECORD_SIZE(_BT_SEQ56, 24);
QE_RECORD_FIELD(_BT_SEQ56_TQFL, fMinTorquePhase2, 0);
QE_RECORD_FIELD(_BT_SEQ56_TQFL, fMaxTorquePhase2, 4);
QE_RECORD_FIELD(_BT_SEQ56_TQFL, fMinTorquePhase3, 8);
QE_RECORD_FIELD(_BT_SEQ56_TQFL, fMaxTorquePhase3, 12);
QE_RECORD_FIELD(_BT_SEQ56_TQFL, fMinTorquePhase4, 16);
QE_RECORD_FIELD(_BT_SEQ56_TQFL, fMaxTorquePhase4, 20);
QE_RECORD_FIELD(_BT_SEQ56_TQFL, usAnglePhase2, 24);
QE_RECORD_FIELD(_BT_SEQ56_TQFL, usAnglePhase3, 26);
QE_RECORD_FIELD(_BT_SEQ56_TQFL, usAnglePhase4, 28);
QE_RECORD_FIELD(_BT_SEQ56_TQFL, ubAboveLimitPercent, 30);
QE_RECORD_FIELD(_BT_SEQ56_TQFL, alignmentDummy, 31);
QE_RECORD_FIELD(_BT_SEQ56_TQFL, usSpeedChangeAngle, 32);
QE_RECORD_FIELD(_BT_SEQ56_TQFL, ssFinalSpeed, 34);
QE_RECORD_SIZE(_BT_SEQ56_TQFL, 36);
QE_RECORD_FIELD(_BT_SEQ63, ssGradientMin, 0);
QE_RECORD_FIELD(_BT_SEQ63, ssGradientMax, 2);
QE_RECORD_FIELD(_BT_SEQ63, ubGradientShutoffPercent, 4);
QE_RECORD_FIELD(_BT_SEQ63, ubGradientAveragingFilter, 5);
QE_RECORD_SIZE(_BT_SEQ63, 6);
QE_RECORD_FIELD(_BT_SEQ63_TQFL, fGradientMin, 0);
QE_RECORD_FIELD(_BT_SEQ63_TQFL, fGradientMax, 4);
QE_RECORD_FIELD(_BT_SEQ63_TQFL, ubGradientShutoffPercent, 8);
QE_RECORD_FIELD(_BT_SEQ63_TQFL, ubGradientAveragingFilter, 9);
QE_RECORD_SIZE(_BT_SEQ63_TQFL, 12);
QE_RECORD_FIELD(_BT_SEQ73, ssGradientMin, 0);
QE_RECORD_FIELD(_BT_SEQ73, ssGradientMax, 2);
QE_RECORD_FIELD(_BT_SEQ73, ubGradientAveragingFilter, 4);
QE_RECORD_SIZE(_BT_SEQ73, 6);
QE_RECORD_FIELD(_BT_SEQ73_TQFL, fGradientMin, 0);
QE_RECORD_FIELD(_BT_SEQ73_TQFL, fGradientMax, 4);
QE_RECORD_FIELD(_BT_SEQ73_TQFL, ubGradientAveragingFilter, 8);
QE_RECORD_SIZE(_BT_SEQ73_TQFL, 12);
QE_RECORD_FIELD(_BT_SEQ75, ssGradientMin, 0);
QE_RECORD_FIELD(_BT_SEQ75, ssGradientMax, 2);
QE_RECORD_FIELD(_BT_SEQ75, ubGradientAveragingFilter, 4);
QE_RECORD_SIZE(_BT_SEQ75, 6);
QE_RECORD_FIELD(_BT_SEQ75_TQFL, fGradientMin, 0);
QE_RECORD_FIELD(_BT_SEQ75_TQFL, fGradientMax, 4);
QE_RECORD_FIELD(_BT_SEQ75_TQFL, ubGradientAveragingFilter, 8);
QE_RECORD_SIZE(_BT_SEQ75_TQFL, 12);
QE_RECORD_FIELD(_BT_SEQ78, ssGradientMin, 0);
QE_RECORD_FIELD(_BT_SEQ78, ssGradientMax, 2);
QE_RECORD_FIELD(_BT_SEQ78, ubGradientAveragingFilter, 4);
QE_RECORD_SIZE(_BT_SEQ78, 6);
QE_RECORD_FIELD(_BT_SEQ78_TQFL, fGradientMin, 0);
QE_RECORD_FIELD(_BT_SEQ78_TQFL, fGradientMax, 4);
QE_RECORD_FIELD(_BT_SEQ78_TQFL, ubGradientAveragingFilter, 8);
QE_RECORD_SIZE(_BT_SEQ78_TQFL, 12);
QE_RECORD_FIELD(_BT_SEQ80, flags, 0);
QE_RECORD_SIZE(_BT_SEQ80, 1);
QE_RECORD_FIELD(COMM_GET_RESULT_EX_R, structSize, 0);
QE_RECORD_FIELD(COMM_GET_RESULT_EX_R, resultType, 2);
QE_RECORD_FIELD(COMM_GET_RESULT_EX_R, dummy, 3);
QE_RECORD_FIELD(COMM_GET_RESULT_EX_R, flags, 4);
QE_RECORD_FIELD(COMM_GET_RESULT_EX_R, lastIdx, 8);
QE_RECORD_SIZE(COMM_GET_RESULT_EX_R, 12);
QE_RECORD_FIELD(BT_RUNDOWN, structSize, 0);
QE_RECORD_FIELD(BT_RUNDOWN, id, 2);
QE_RECORD_FIELD(BT_RUNDOWN, graphicID, 4);
QE_RECORD_FIELD(BT_RUNDOWN, usRdwnFlags, 6);
QE_RECORD_FIELD(BT_RUNDOWN, result, 8);
QE_RECORD_FIELD(BT_RUNDOWN, pos, 12);
QE_RECORD_FIELD(BT_RUNDOWN, app, 13);
QE_RECORD_FIELD(BT_RUNDOWN, repeatCnt, 14);
QE_RECORD_FIELD(BT_RUNDOWN, repeat, 15);
QE_RECORD_FIELD(BT_RUNDOWN, readyLastStage, 16);
QE_RECORD_FIELD(BT_RUNDOWN, lastStage, 17);
QE_RECORD_FIELD(BT_RUNDOWN, slotStatus, 18);
QE_RECORD_FIELD(BT_RUNDOWN, ucEmergencyID, 19);
QE_RECORD_FIELD(BT_RUNDOWN, timestamp, 20);
QE_RECORD_FIELD(BT_RUNDOWN, usOKRdwnTimeout, 24);
QE_RECORD_FIELD(BT_RUNDOWN, ucRdwnTimeout, 26);
QE_RECORD_FIELD(BT_RUNDOWN, ucNOKRdwnTimeout, 27);
QE_RECORD_FIELD(BT_RUNDOWN, servoErrBitsL, 28);
QE_RECORD_FIELD(BT_RUNDOWN, servoErrBitsH, 32);
QE_RECORD_FIELD(BT_RUNDOWN, emsError, 36);
QE_RECORD_FIELD(BT_RUNDOWN, emsErrorList, 40);
QE_RECORD_SIZE(BT_RUNDOWN, 64);
QE_RECORD_FIELD(BT_LINKING_INFO, structSize, 0);
QE_RECORD_FIELD(BT_LINKING_INFO, group, 2);
QE_RECORD_FIELD(BT_LINKING_INFO, size, 3);
QE_RECORD_FIELD(BT_LINKING_INFO, ucBits, 4);
QE_RECORD_FIELD(BT_LINKING_INFO, result, 5);
QE_RECORD_FIELD(BT_LINKING_INFO, ucLinkingOfs, 6);
QE_RECORD_FIELD(BT_LINKING_INFO, ucLinkingTotal, 7);
QE_RECORD_FIELD(BT_LINKING_INFO, ucJobTimeout, 8);
QE_RECORD_FIELD(BT_LINKING_INFO, ucBatchMode, 9);
QE_RECORD_FIELD(BT_LINKING_INFO, ucPosition, 10);
QE_RECORD_FIELD(BT_LINKING_INFO, dummy, 11);
QE_RECORD_FIELD(BT_LINKING_INFO, userData, 12);
QE_RECORD_SIZE(BT_LINKING_INFO, 16);
QE_RECORD_FIELD(BT_PARTID, structSize, 0);
QE_RECORD_FIELD(BT_PARTID, enable, 2);
QE_RECORD_FIELD(BT_PARTID, ucLength, 3);
QE_RECORD_FIELD(BT_PARTID, ucBits, 4);
QE_RECORD_FIELD(BT_PARTID, dummy, 5);
QE_RECORD_FIELD(BT_PARTID, partID, 6);
QE_RECORD_SIZE(BT_PARTID, 32);
QE_RECORD_FIELD(SEQ3151, ulDummy, 0);
QE_RECORD_SIZE(SEQ3151, 4);
QE_RECORD_FIELD(SEQ47, door1Torque, 0);
QE_RECORD_FIELD(SEQ47, door2Torque, 2);
QE_RECORD_SIZE(SEQ47, 4);
QE_RECORD_FIELD(SEQ48, ssDoor1Torque, 0);
QE_RECORD_FIELD(SEQ48, ssDoor2Torque, 2);
QE_RECORD_SIZE(SEQ48, 4);
QE_RECORD_FIELD(SEQ32, ssAveragedTorque, 0);
QE_RECORD_FIELD(SEQ32, ssShutOffPoint, 2);
QE_RECORD_FIELD(SEQ32, ssMinTQ, 4);
QE_RECORD_FIELD(SEQ32, ssMaxTQ, 6);
QE_RECORD_FIELD(SEQ32, ssTQRange, 8);
QE_RECORD_SIZE(SEQ32, 10);
QE_RECORD_FIELD(SEQ56, usPhase2Angle, 0);
QE_RECORD_FIELD(SEQ56, ssPhase2MinTorque, 2);
QE_RECORD_FIELD(SEQ56, ssPhase2MaxTorque, 4);
QE_RECORD_FIELD(SEQ56, usPhase3Angle, 6);
QE_RECORD_FIELD(SEQ56, ssPhase3MinTorque, 8);
QE_RECORD_FIELD(SEQ56, ssPhase3MaxTorque, 10);
QE_RECORD_FIELD(SEQ56, usPhase4Angle, 12);
QE_RECORD_FIELD(SEQ56, ssPhase4MinTorque, 14);
QE_RECORD_FIELD(SEQ56, ssPhase4MaxTorque, 16);
QE_RECORD_SIZE(SEQ56, 18);
QE_RECORD_FIELD(SEQ75, ssLastGradient, 0);
QE_RECORD_FIELD(SEQ75, ssMinGradient, 2);
QE_RECORD_FIELD(SEQ75, ssMaxGradient, 4);
QE_RECORD_SIZE(SEQ75, 6);
QE_RECORD_FIELD(SEQ73, ssLastGradient, 0);
QE_RECORD_FIELD(SEQ73, ssMinGradient, 2);
QE_RECORD_FIELD(SEQ73, ssMaxGradient, 4);
QE_RECORD_SIZE(SEQ73, 6);
QE_RECORD_FIELD(SEQ78, ssLastGradient, 0);
QE_RECORD_FIELD(SEQ78, ssMinGradient, 2);
QE_RECORD_FIELD(SEQ78, ssMaxGradient, 4);
QE_RECORD_SIZE(SEQ78, 6);
QE_RECORD_FIELD(SEQ63, ssLastGradient, 0);
QE_RECORD_FIELD(SEQ63, ssMinGradient, 2);
QE_RECORD_FIELD(SEQ63, ssMaxGradient, 4);
QE_RECORD_SIZE(SEQ63, 6);
QE_RECORD_FIELD(SEQ80, flags, 0);
QE_RECORD_SIZE(SEQ80, 1);
QE_RECORD_FIELD(BT_SEQ3151, ulDummy, 0);
QE_RECORD_SIZE(BT_SEQ3151, 4);
QE_RECORD_FIELD(BT_SEQ47, door1Torque, 0);
QE_RECORD_FIELD(BT_SEQ47, door2Torque, 4);
QE_RECORD_FIELD(BT_SEQ47, maxStageTorqueNm, 8);
QE_RECORD_FIELD(BT_SEQ47, maxStageTorque2Nm, 12);
QE_RECORD_SIZE(BT_SEQ47, 16);
QE_RECORD_FIELD(BT_SEQ48, fDoor1Torque, 0);
QE_RECORD_FIELD(BT_SEQ48, fDoor2Torque, 4);
QE_RECORD_FIELD(BT_SEQ48, fMaxStageTorqueNm, 8);
QE_RECORD_FIELD(BT_SEQ48, fMaxStageTorque2Nm, 12);
QE_RECORD_SIZE(BT_SEQ48, 16);
QE_RECORD_FIELD(BT_SEQ32, fAveragedTorque, 0);
QE_RECORD_FIELD(BT_SEQ32, fShutOffPoint, 4);
QE_RECORD_FIELD(BT_SEQ32, fMinTQ, 8);
QE_RECORD_FIELD(BT_SEQ32, fMaxTQ, 12);
QE_RECORD_FIELD(BT_SEQ32, fTQRange, 16);
QE_RECORD_SIZE(BT_SEQ32, 20);
QE_RECORD_FIELD(BT_SEQ56, fPhase2MinTorque, 0);
QE_RECORD_FIELD(BT_SEQ56, fPhase2MaxTorque, 4);
QE_RECORD_FIELD(BT_SEQ56, fPhase3MinTorque, 8);
QE_RECORD_FIELD(BT_SEQ56, fPhase3MaxTorque, 12);
QE_RECORD_FIELD(BT_SEQ56, fPhase4MinTorque, 16);
QE_RECORD_FIELD(BT_SEQ56, fPhase4MaxTorque, 20);
QE_RECORD_FIELD(BT_SEQ56, usPhase2Angle, 24);
QE_RECORD_FIELD(BT_SEQ56, usPhase3Angle, 26);
QE_RECORD_FIELD(BT_SEQ56, usPhase4Angle, 28);
QE_RECORD_SIZE(BT_SEQ56, 32);
QE_RECORD_FIELD(BT_SEQ75, fLastGradient, 0);
QE_RECORD_FIELD(BT_SEQ75, fMinGradient, 4);
QE_RECORD_FIELD(BT_SEQ75, fMaxGradient, 8);
QE_RECORD_SIZE(BT_SEQ75, 12);
QE_RECORD_FIELD(BT_SEQ73, fLastGradient, 0);
QE_RECORD_FIELD(BT_SEQ73, fMinGradient, 4);
QE_RECORD_FIELD(BT_SEQ73, fMaxGradient, 8);
QE_RECORD_SIZE(BT_SEQ73, 12);
QE_RECORD_FIELD(BT_SEQ78, fLastGradient, 0);
QE_RECORD_FIELD(BT_SEQ78, fMinGradient, 4);
QE_RECORD_FIELD(BT_SEQ78, fMaxGradient, 8);
QE_RECORD_SIZE(BT_SEQ78, 12);
QE_RECORD_FIELD(BT_SEQ63, fLastGradient, 0);
QE_RECORD_FIELD(BT_SEQ63, fMinGradient, 4);
QE_RECORD_FIELD(BT_SEQ63, fMaxGradient, 8);
QE_RECORD_SIZE(BT_SEQ63, 12);
QE_RECORD_FIELD(BT_SEQ80, flags, 0);
QE_RECORD_SIZE(BT_SEQ80, 1);
QE_RECORD_FIELD(COMM_SET_TASK_EX_APP, structSize, 0);
QE_RECORD_FIELD(COMM_SET_TASK_EX_APP, app, 2);
QE_RECORD_FIELD(COMM_SET_TASK_EX_APP, repeats, 3);
QE_RECORD_FIELD(COMM_SET_TASK_EX_APP, appCRC16, 4);
QE_RECORD_FIELD(COMM_SET_TASK_EX_APP, ucRdwnTimeout, 6);
QE_RECORD_FIELD(COMM_SET_TASK_EX_APP, ucNOKRdwnTimeout, 7);
QE_RECORD_FIELD(COMM_SET_TASK_EX_APP, userText, 8);
QE_RECORD_FIELD(COMM_SET_TASK_EX_APP, usOKRdwnTimeout, 20);
QE_RECORD_FIELD(COMM_SET_TASK_EX_APP, ucBatchMode, 22);
QE_RECORD_FIELD(COMM_SET_TASK_EX_APP, dummy, 23);
QE_RECORD_SIZE(COMM_SET_TASK_EX_APP, 24);
QE_RECORD_FIELD(COMM_SET_TASK_EX_R, structSize, 0);
QE_RECORD_FIELD(COMM_SET_TASK_EX_R, freeSlots, 2);
QE_RECORD_FIELD(COMM_SET_TASK_EX_R, appOK, 4);
QE_RECORD_SIZE(COMM_SET_TASK_EX_R, 100);
QE_RECORD_FIELD(COMM_SET_TASK_EX_R_STATUS, usStructSize, 0);
QE_RECORD_FIELD(COMM_SET_TASK_EX_R_STATUS, usDummy, 2);
QE_RECORD_FIELD(COMM_SET_TASK_EX_R_STATUS, ulToolLocks, 4);
QE_RECORD_FIELD(COMM_SET_TASK_EX_R_STATUS, ulToolFlags, 8);
QE_RECORD_SIZE(COMM_SET_TASK_EX_R_STATUS, 12);
QE_RECORD_FIELD(COMM_RELEASE_RESULTS_R, usStructSize, 0);
QE_RECORD_FIELD(COMM_RELEASE_RESULTS_R, usDummy, 2);
QE_RECORD_FIELD(COMM_RELEASE_RESULTS_R, ulToolLocks, 4);
QE_RECORD_FIELD(COMM_RELEASE_RESULTS_R, ulToolFlags, 8);
QE_RECORD_SIZE(COMM_RELEASE_RESULTS_R, 12);
QE_RECORD_FIELD(ST_BT_LOGBOOK_ENTRY, usStructSize, 0);
QE_RECORD_FIELD(ST_BT_LOGBOOK_ENTRY, errType, 2);
QE_RECORD_FIELD(ST_BT_LOGBOOK_ENTRY, date, 4);
QE_RECORD_FIELD(ST_BT_LOGBOOK_ENTRY, time, 8);
QE_RECORD_FIELD(ST_BT_LOGBOOK_ENTRY, errorCode, 12);
QE_RECORD_FIELD(ST_BT_LOGBOOK_ENTRY, errorCodeH, 16);
QE_RECORD_FIELD(ST_BT_LOGBOOK_ENTRY, infotext, 20);
QE_RECORD_FIELD(ST_BT_LOGBOOK_ENTRY, infolen, 84);
QE_RECORD_FIELD(ST_BT_LOGBOOK_ENTRY, filename, 88);
QE_RECORD_FIELD(ST_BT_LOGBOOK_ENTRY, lineNumber, 104);
QE_RECORD_SIZE(ST_BT_LOGBOOK_ENTRY, 108);
QE_RECORD_FIELD(ST_BT_GRAPHIC_LIST, Start, 0);
QE_RECORD_FIELD(ST_BT_GRAPHIC_LIST, End, 4);
QE_RECORD_FIELD(ST_BT_GRAPHIC_LIST, PointTq1, 8);
QE_RECORD_SIZE(ST_BT_GRAPHIC_LIST, 12);
QE_RECORD_FIELD(ST_BT_GRAPHIC_HEADER, AllNumberTq, 0);
QE_RECORD_FIELD(ST_BT_GRAPHIC_HEADER, AllNumberStages, 4);
QE_RECORD_FIELD(ST_BT_GRAPHIC_HEADER, reserved, 6);
QE_RECORD_FIELD(ST_BT_GRAPHIC_HEADER, CalVoltage1, 8);
QE_RECORD_FIELD(ST_BT_GRAPHIC_HEADER, ZeroVoltage1, 10);
QE_RECORD_FIELD(ST_BT_GRAPHIC_HEADER, PointTq1, 12);
QE_RECORD_FIELD(ST_BT_GRAPHIC_HEADER, Start, 16);
QE_RECORD_FIELD(ST_BT_GRAPHIC_HEADER, GainAdjustment, 20);
QE_RECORD_SIZE(ST_BT_GRAPHIC_HEADER, 24);
QE_RECORD_FIELD(COMM_GET_GRAPHIC_HDR_R, tmStageGraphic, 0);
QE_RECORD_FIELD(COMM_GET_GRAPHIC_HDR_R, GraphicHeader, 72);
QE_RECORD_SIZE(COMM_GET_GRAPHIC_HDR_R, 96);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_LIST, Start, 0);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_LIST, End, 4);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_LIST, PointTq1, 8);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_LIST, GradientEnd, 12);
QE_RECORD_SIZE(ST_BT_ENH_GRAPHIC_LIST, 16);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_HEADER, AllNumberTq, 0);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_HEADER, AllNumberStages, 4);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_HEADER, reserved, 6);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_HEADER, CalVoltage1, 8);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_HEADER, ZeroVoltage1, 10);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_HEADER, PointTq1, 12);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_HEADER, Start, 16);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_HEADER, GainAdjustment, 20);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_HEADER, speedDivisor, 24);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_HEADER, currentDivisor, 28);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_HEADER, timeDivisor, 32);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_HEADER, mask, 36);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_HEADER, mode, 38);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_HEADER, graphPointSize, 40);
QE_RECORD_FIELD(ST_BT_ENH_GRAPHIC_HEADER, dummy, 42);
QE_RECORD_SIZE(ST_BT_ENH_GRAPHIC_HEADER, 44);
QE_RECORD_FIELD(COMM_GET_ENH_GRAPHIC_HDR_R, tmStageGraphic, 0);
QE_RECORD_FIELD(COMM_GET_ENH_GRAPHIC_HDR_R, GraphicHeader, 96);
QE_RECORD_SIZE(COMM_GET_ENH_GRAPHIC_HDR_R, 140);
QE_RECORD_FIELD(COMM_TOOL_NOTIFICATION_CONFIGURATION, usStructSize, 0);
QE_RECORD_FIELD(COMM_TOOL_NOTIFICATION_CONFIGURATION, type, 2);
QE_RECORD_FIELD(COMM_TOOL_NOTIFICATION_CONFIGURATION, active, 3);
QE_RECORD_FIELD(COMM_TOOL_NOTIFICATION_CONFIGURATION, mode, 4);
QE_RECORD_FIELD(COMM_TOOL_NOTIFICATION_CONFIGURATION, condition, 5);
QE_RECORD_FIELD(COMM_TOOL_NOTIFICATION_CONFIGURATION, duration, 6);
QE_RECORD_SIZE(COMM_TOOL_NOTIFICATION_CONFIGURATION, 8);
QE_RECORD_FIELD(COMM_REMOTE_LED_CONTROL_SETTINGS, usSize, 0);
QE_RECORD_FIELD(COMM_REMOTE_LED_CONTROL_SETTINGS, ucControlMask, 2);
QE_RECORD_FIELD(COMM_REMOTE_LED_CONTROL_SETTINGS, ucRed, 3);
QE_RECORD_FIELD(COMM_REMOTE_LED_CONTROL_SETTINGS, ucGreen, 4);
QE_RECORD_FIELD(COMM_REMOTE_LED_CONTROL_SETTINGS, ucBlue, 5);
QE_RECORD_FIELD(COMM_REMOTE_LED_CONTROL_SETTINGS, ucFlashPeriod, 6);
QE_RECORD_FIELD(COMM_REMOTE_LED_CONTROL_SETTINGS, ucDummy, 7);
QE_RECORD_FIELD(COMM_REMOTE_LED_CONTROL_SETTINGS, ulTimeoutInMs, 8);
QE_RECORD_SIZE(COMM_REMOTE_LED_CONTROL_SETTINGS, 12);
QE_RECORD_FIELD(ST_AREA_HEADER, length, 0);
QE_RECORD_FIELD(ST_AREA_HEADER, version, 2);
QE_RECORD_FIELD(ST_AREA_HEADER, crc, 4);
QE_RECORD_FIELD(ST_AREA_HEADER, dummy, 6);
QE_RECORD_SIZE(ST_AREA_HEADER, 8);
QE_RECORD_FIELD(ST_SWCONFIG, header, 0);
QE_RECORD_FIELD(ST_SWCONFIG, keepAliveTime, 8);
QE_RECORD_FIELD(ST_SWCONFIG, powerOffTime, 12);
QE_RECORD_FIELD(ST_SWCONFIG, powerOffWarnTime, 16);
QE_RECORD_FIELD(ST_SWCONFIG, warningMain, 20);
QE_RECORD_FIELD(ST_SWCONFIG, language, 22);
QE_RECORD_SIZE(ST_SWCONFIG, 24);
QE_RECORD_FIELD(ST_BATTERY_LIMIT, usShutOffMain, 0);
QE_RECORD_FIELD(ST_BATTERY_LIMIT, usWarningLithium, 2);
QE_RECORD_FIELD(ST_BATTERY_LIMIT, usShutOffLithium, 4);
QE_RECORD_SIZE(ST_BATTERY_LIMIT, 6);
QE_RECORD_FIELD(COMM_ERROR_R, usStructSize, 0);
QE_RECORD_FIELD(COMM_ERROR_R, usErrorCode, 2);
QE_RECORD_FIELD(COMM_ERROR_R, ulToolLocks, 4);
QE_RECORD_FIELD(COMM_ERROR_R, ulToolFlags, 8);
QE_RECORD_SIZE(COMM_ERROR_R, 12);
QE_RECORD_FIELD(COMM_QUVO_TOOL_TYPE, type, 0);
QE_RECORD_SIZE(COMM_QUVO_TOOL_TYPE, 4);
QE_RECORD_FIELD(BT_PARAMETERSET, structSize, 0);
QE_RECORD_FIELD(BT_PARAMETERSET, TriggerTorque, 2);
QE_RECORD_FIELD(BT_PARAMETERSET, ThresholdTorque, 4);
QE_RECORD_FIELD(BT_PARAMETERSET, MinTorque, 6);
QE_RECORD_FIELD(BT_PARAMETERSET, ShutoffTorque, 8);
QE_RECORD_FIELD(BT_PARAMETERSET, MaxTorque, 10);
QE_RECORD_FIELD(BT_PARAMETERSET, MinAngle, 12);
QE_RECORD_FIELD(BT_PARAMETERSET, ShutoffAngle, 14);
QE_RECORD_FIELD(BT_PARAMETERSET, MaxAngle, 16);
QE_RECORD_FIELD(BT_PARAMETERSET, SpeedSetpoint, 18);
QE_RECORD_FIELD(BT_PARAMETERSET, MaxFasteningTime, 20);
QE_RECORD_FIELD(BT_PARAMETERSET, DelayTime, 22);
QE_RECORD_FIELD(BT_PARAMETERSET, StartPulseTime, 24);
QE_RECORD_FIELD(BT_PARAMETERSET, AfterRunTime, 26);
QE_RECORD_FIELD(BT_PARAMETERSET, FasteningSequence, 28);
QE_RECORD_FIELD(BT_PARAMETERSET, FilterFactor, 29);
QE_RECORD_FIELD(BT_PARAMETERSET, ucRedControl, 30);
QE_RECORD_FIELD(BT_PARAMETERSET, ucOptions, 31);
QE_RECORD_FIELD(BT_PARAMETERSET, usKt, 32);
QE_RECORD_FIELD(BT_PARAMETERSET, usDelta, 34);
QE_RECORD_FIELD(BT_PARAMETERSET, usStickSlipNumber, 36);
QE_RECORD_FIELD(BT_PARAMETERSET, usStickSlipTime, 38);
QE_RECORD_FIELD(BT_PARAMETERSET, usNutSlideThreshold, 40);
QE_RECORD_FIELD(BT_PARAMETERSET, usNutSlideAngle, 42);
QE_RECORD_FIELD(BT_PARAMETERSET, userData, 44);
QE_RECORD_FIELD(BT_PARAMETERSET, un, 48);
QE_RECORD_SIZE(BT_PARAMETERSET, 72);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, structSize, 0);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, dummy, 2);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, triggerTorque, 4);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, thresholdTorque, 8);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, minTorque, 12);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, shutoffTorque, 16);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, maxTorque, 20);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, MinAngle, 24);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, ShutoffAngle, 26);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, MaxAngle, 28);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, SpeedSetpoint, 30);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, MaxFasteningTime, 32);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, DelayTime, 34);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, StartPulseTime, 36);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, AfterRunTime, 38);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, FasteningSequence, 40);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, FilterFactor, 41);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, ucRedControl, 42);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, ucOptions, 43);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, usKt, 44);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, usDelta, 46);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, usStickSlipNumber, 48);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, usStickSlipTime, 50);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, fNutSlideThreshold, 52);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, usNutSlideAngle, 56);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, alignmentDummy, 58);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, userData, 60);
QE_RECORD_FIELD(BT_PARAMETERSET_TQFL, un, 64);
QE_RECORD_SIZE(BT_PARAMETERSET_TQFL, 104);
QE_RECORD_FIELD(BT_STAGE_RESULT_TQFL, structSize, 0);
QE_RECORD_FIELD(BT_STAGE_RESULT_TQFL, usTimeAfterThreshold, 2);
QE_RECORD_FIELD(BT_STAGE_RESULT_TQFL, status, 4);
QE_RECORD_FIELD(BT_STAGE_RESULT_TQFL, ulStatus2, 8);
QE_RECORD_FIELD(BT_STAGE_RESULT_TQFL, fTorque, 12);
QE_RECORD_FIELD(BT_STAGE_RESULT_TQFL, fTorque2, 16);
QE_RECORD_FIELD(BT_STAGE_RESULT_TQFL, angle, 20);
QE_RECORD_FIELD(BT_STAGE_RESULT_TQFL, angle2, 22);
QE_RECORD_FIELD(BT_STAGE_RESULT_TQFL, sequence, 24);
QE_RECORD_FIELD(BT_STAGE_RESULT_TQFL, ubResultType, 25);
QE_RECORD_FIELD(BT_STAGE_RESULT_TQFL, shutoffReason, 26);
QE_RECORD_FIELD(BT_STAGE_RESULT_TQFL, ucInfo, 27);
QE_RECORD_FIELD(BT_STAGE_RESULT_TQFL, fEvalMin, 28);
QE_RECORD_FIELD(BT_STAGE_RESULT_TQFL, fEvalMax, 32);
QE_RECORD_FIELD(BT_STAGE_RESULT_TQFL, ulWarn, 36);
QE_RECORD_FIELD(BT_STAGE_RESULT_TQFL, fPeakTorque, 40);
QE_RECORD_FIELD(BT_STAGE_RESULT_TQFL, durationMs, 44);
QE_RECORD_FIELD(BT_STAGE_RESULT_TQFL, un, 48);
QE_RECORD_SIZE(BT_STAGE_RESULT_TQFL, 80);
QE_RECORD_SIZE(SEQ_DEPENDANT, 20);
QE_RECORD_FIELD(COMM_REMOTE_LED_CONTROL, usSize, 0);
QE_RECORD_FIELD(COMM_REMOTE_LED_CONTROL, usDummy, 2);
QE_RECORD_FIELD(COMM_REMOTE_LED_CONTROL, led, 4);
QE_RECORD_FIELD(COMM_REMOTE_LED_CONTROL, offlineLed, 16);
QE_RECORD_FIELD(COMM_REMOTE_LED_CONTROL, backOnlineLed, 28);
QE_RECORD_SIZE(COMM_REMOTE_LED_CONTROL, 40);
QE_RECORD_FIELD(ST_HWCONFIG, header, 0);
QE_RECORD_FIELD(ST_HWCONFIG, nrExpansionBoards, 8);
QE_RECORD_FIELD(ST_HWCONFIG, nrLeds, 9);
QE_RECORD_FIELD(ST_HWCONFIG, nrInis, 10);
QE_RECORD_FIELD(ST_HWCONFIG, expBoardConfig, 11);
QE_RECORD_FIELD(ST_HWCONFIG, ToolType, 19);
QE_RECORD_FIELD(ST_HWCONFIG, ToolIDNr, 43);
QE_RECORD_FIELD(ST_HWCONFIG, ToolSNr, 61);
QE_RECORD_FIELD(ST_HWCONFIG, ToolConfig, 72);
QE_RECORD_FIELD(ST_HWCONFIG, cMACAddress, 76);
QE_RECORD_FIELD(ST_HWCONFIG, displayChangeTime, 88);
QE_RECORD_FIELD(ST_HWCONFIG, displayChangeTimeAfterKeypressed, 92);
QE_RECORD_FIELD(ST_HWCONFIG, ledFlashKeepAliveOffTime, 96);
QE_RECORD_FIELD(ST_HWCONFIG, ledFlashKeepAliveOnTime, 100);
QE_RECORD_FIELD(ST_HWCONFIG, ledFlashOffTime, 104);
QE_RECORD_FIELD(ST_HWCONFIG, ledFlashOnTime, 108);
QE_RECORD_FIELD(ST_HWCONFIG, powerOffChangeBattery, 112);
QE_RECORD_FIELD(ST_HWCONFIG, batteryLimits, 116);
QE_RECORD_SIZE(ST_HWCONFIG, 124);
QE_RECORD_FIELD(BT_STAGE_RESULT, structSize, 0);
QE_RECORD_FIELD(BT_STAGE_RESULT, usTimeAfterThreshold, 2);
QE_RECORD_FIELD(BT_STAGE_RESULT, status, 4);
QE_RECORD_FIELD(BT_STAGE_RESULT, ulStatus2, 8);
QE_RECORD_FIELD(BT_STAGE_RESULT, torque, 12);
QE_RECORD_FIELD(BT_STAGE_RESULT, torque2, 14);
QE_RECORD_FIELD(BT_STAGE_RESULT, angle, 16);
QE_RECORD_FIELD(BT_STAGE_RESULT, angle2, 18);
QE_RECORD_FIELD(BT_STAGE_RESULT, sequence, 20);
QE_RECORD_FIELD(BT_STAGE_RESULT, ubResultType, 21);
QE_RECORD_FIELD(BT_STAGE_RESULT, shutoffReason, 22);
QE_RECORD_FIELD(BT_STAGE_RESULT, ucInfo, 23);
QE_RECORD_FIELD(BT_STAGE_RESULT, ssEvalMin, 24);
QE_RECORD_FIELD(BT_STAGE_RESULT, ssEvalMax, 26);
QE_RECORD_FIELD(BT_STAGE_RESULT, ulWarn, 28);
QE_RECORD_FIELD(BT_STAGE_RESULT, un, 32);
QE_RECORD_FIELD(BT_STAGE_RESULT, peakTorque, 52);
QE_RECORD_FIELD(BT_STAGE_RESULT, durationMs, 54);
QE_RECORD_SIZE(BT_STAGE_RESULT, 56);

QE_RECORD_SIZE(COMM_CONNECT, 52);
QE_RECORD_FIELD(COMM_CONNECT, infoType, 2);
QE_RECORD_FIELD(COMM_CONNECT, ucCommLayer, 3);
QE_RECORD_FIELD(COMM_CONNECT, ulControllerIp, 4);
QE_RECORD_FIELD(COMM_CONNECT, usControllerPort, 8);
QE_RECORD_FIELD(COMM_CONNECT, ucOptions, 10);
QE_RECORD_FIELD(COMM_CONNECT, aulFeatureList, 12);
QE_RECORD_FIELD(COMM_CONNECT, controllerIp2, 28);
QE_RECORD_FIELD(COMM_CONNECT, controllerName, 32);
QE_RECORD_FIELD(COMM_CONNECT, usHwType, 46);
QE_RECORD_FIELD(COMM_CONNECT, usHwRevision, 48);
QE_RECORD_SIZE(COMM_CONNECT_R_VER, 12);
QE_RECORD_FIELD(COMM_CONNECT_R_VER, suffix, 4);
QE_RECORD_FIELD(COMM_CONNECT_R_VER, ucProtocolLayer, 11);
QE_RECORD_SIZE(COMM_CONNECT_R, 132);
QE_RECORD_FIELD(COMM_CONNECT_R, toolSerial, 4);
QE_RECORD_FIELD(COMM_CONNECT_R, ucWlanType, 13);
QE_RECORD_FIELD(COMM_CONNECT_R, ucPortWlanTypeEx, 14);
QE_RECORD_FIELD(COMM_CONNECT_R, toolConfig, 15);
QE_RECORD_FIELD(COMM_CONNECT_R, ver, 16);
QE_RECORD_FIELD(COMM_CONNECT_R, buildDate, 28);
QE_RECORD_FIELD(COMM_CONNECT_R, acSeq, 52);
QE_RECORD_FIELD(COMM_CONNECT_R, ulToolCfgEx, 84);
QE_RECORD_FIELD(COMM_CONNECT_R, ucCountry, 88);
QE_RECORD_FIELD(COMM_CONNECT_R, ucToolType, 90);
QE_RECORD_FIELD(COMM_CONNECT_R, usSupportedWlanStandards, 92);
QE_RECORD_FIELD(COMM_CONNECT_R, ulDummy2, 96);
QE_RECORD_FIELD(COMM_CONNECT_R, ulSNumber, 100);
QE_RECORD_FIELD(COMM_CONNECT_R, ucRevision, 104);
QE_RECORD_FIELD(COMM_CONNECT_R, aulFeatureList, 112);
QE_RECORD_FIELD(COMM_CONNECT_R, usHwType, 128);
QE_RECORD_FIELD(COMM_CONNECT_R, usHwRevision, 130);
QE_RECORD_SIZE(BT_SYSTEM_SETTINGS, 104);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, Language, 5);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, DateFormat, 7);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, BatteryLowLevel, 8);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, bSyncAfterNOK, 10);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, beeperLength, 12);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, usInputTimeout, 14);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, ulOptions, 16);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, FrontLEDTimeout, 20);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, bReverseAfterNOK, 24);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, ucDelayRC, 29);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, ssAngleCountingThreshold, 30);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, usDisplayOffTimeout, 32);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, usIRDAOfflineTimeout, 40);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, ucOfflineOptions, 42);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, ucReverseConfiguration, 43);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, ulBarcodeType, 44);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, astBarcodeLen, 48);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, ulServiceWarning, 64);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, ulSoftwareOptions4, 84);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, ubBarcodeCheckDigitVerificationInterleaved2of5, 88);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, ubBarcodeCheckDigitsMsi, 90);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, ulBarcodeCheckDigitTransmit, 92);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, ubBarcodeCheckDigitCode39, 96);
QE_RECORD_FIELD(BT_SYSTEM_SETTINGS, enhancedTraceCompAfterTTQ, 100);
QE_RECORD_SIZE(BT_WLAN_SETTINGS, 260);
QE_RECORD_FIELD(BT_WLAN_SETTINGS, ucAP, 33);
QE_RECORD_FIELD(BT_WLAN_SETTINGS, ucTransPwr, 37);
QE_RECORD_FIELD(BT_WLAN_SETTINGS, unKeys, 38);
QE_RECORD_FIELD(BT_WLAN_SETTINGS, ucDummy, 106);
QE_RECORD_FIELD(BT_WLAN_SETTINGS, ucTXRate, 108);
QE_RECORD_FIELD(BT_WLAN_SETTINGS, ucNoGarp, 111);
QE_RECORD_FIELD(BT_WLAN_SETTINGS, ulIP, 112);
QE_RECORD_FIELD(BT_WLAN_SETTINGS, ulSubnet, 116);
QE_RECORD_FIELD(BT_WLAN_SETTINGS, ulGateway, 120);
QE_RECORD_FIELD(BT_WLAN_SETTINGS, ucCountryCode, 124);
QE_RECORD_FIELD(BT_WLAN_SETTINGS, acHostname, 128);
QE_RECORD_FIELD(BT_WLAN_SETTINGS, aucEnabledChannels, 192);
QE_RECORD_FIELD(BT_WLAN_SETTINGS, usABGNMode, 224);
QE_RECORD_FIELD(BT_WLAN_SETTINGS, ucRoamingAggress, 226);
QE_RECORD_FIELD(BT_WLAN_SETTINGS, ucOptions, 227);
QE_RECORD_FIELD(BT_WLAN_SETTINGS, aucEnabledChannels2, 228);
static_assert(sizeof(((BT_WLAN_SETTINGS*)0)->unKeys) == 68, "the key union has the wire size");

#endif

#endif
