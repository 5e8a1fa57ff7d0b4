/* The radio part of a WLAN record bound to its region's channel plan, and the
 * two forms that edit it: the advanced WLAN form (tree 2) and the
 * scan-channel form (tree 3). */
#ifndef QE_TOOLLINK_FRONTEND_OVTQE_WLAN_H
#define QE_TOOLLINK_FRONTEND_OVTQE_WLAN_H

#include <stdint.h>

#include "toollink/frontend/ovtchannels.h"
#include "toollink/ovtcfg.h"
#include "toollink/ovtintcfg.h"

/* Objects of tree 2. */
enum OvtAdvancedObject {
  OVT_ADV_CHANNELS_BUTTON = 73,
  OVT_ADV_MODE_LIST = 74,
  OVT_ADV_POWER_LIST = 79,
  OVT_ADV_CHANNEL_LIST = 80,
  OVT_ADV_BANDS = 84,
  OVT_ADV_UNII1 = 85,
  OVT_ADV_UNII2 = 86,
  OVT_ADV_UNII2E = 87,
  OVT_ADV_UNII3 = 88,
  OVT_ADV_ROAMING_LIST = 137,
};
/* A ticked check box. */
#define OVT_STATE_TICKED 2

class OvtQeWlanCfg {
 public:
  OvtQeWlanCfg(const ST_WLAN& wlan, uint32_t hardware);
  ~OvtQeWlanCfg() {}

  uint16_t Mode() const { return m_stWlan.usWlanMode; }
  uint16_t ModeMask() const { return m_usModeMask; }
  uint8_t Country() const { return m_stWlan.ucCountry; }
  uint8_t Channel() const { return m_stWlan.ucChannel; }
  uint32_t TransmitPower() const { return m_stWlan.eTransmitPower; }
  uint32_t RoamingAggressiveness() const { return m_stWlan.eRoamingAggressiveness; }
  uint16_t SupportedStandards() const { return m_stWlan.usSupportedWlanStandards; }
  uint32_t HwCfg() const { return m_ulHwCfg; }
  const ST_WLAN& Wlan() const { return m_stWlan; }
  OvtChannels& Channels() const { return m_channels; }

  void SetTransmitPower(uint32_t power) { m_stWlan.eTransmitPower = power; }
  void SetRoamingAggressiveness(uint32_t value) { m_stWlan.eRoamingAggressiveness = value; }
  void UpdateModeMask();
  void SetMode(uint16_t mode);
  void SetChannel(uint8_t channel);
  void StoreCustomChannels();
  uint16_t MappedModeForCheckboxes(uint16_t mode) const;

 private:
  ST_WLAN m_stWlan;
  uint32_t m_ulHwCfg;
  uint16_t m_usModeMask;
  OvtChannels& m_channels;
};

class OvtQeWLanAdv {
 public:
  OvtQeWLanAdv(uint32_t hardware, ST_ACCU_CONNECTION* connection, const ST_WLAN& wlan);

  void Fill();
  void FillWirelessMode();
  void FillChannelList();
  void FillTransmitPower();
  void UpdateWirelessModePValue(uint16_t mode);
  void Update5GHzControl();
  void UpdateWirelessChannel();
  void UpdateTransmitPower();
  void UpdateRoamingAggressiveness();
  void SetWlanMode(uint16_t mode);
  /* 1 when the mode changed. */
  int OnUniiClick(int object);
  /* 1 when the user confirmed. */
  int Show();
  const ST_WLAN& GetWlan() const { return m_wlan.Wlan(); }
  OvtQeWlanCfg& Model() { return m_wlan; }

 private:
  OvtQeWlanCfg m_wlan;
  uint32_t m_ulHwCfg;
  ST_ACCU_CONNECTION* m_pstConnect;
};

class OvtQeWlanScanChannels {
 public:
  struct CTRL {
    int32_t lCtrl;
    uint8_t ucChannel;
    uint16_t usMode;
  };
  static const CTRL m_astCtrls[38];

  explicit OvtQeWlanScanChannels(OvtQeWlanCfg& wlan) : m_wlan(wlan) {}
  void Fill();
  void Save();
  void ValidateChannels(int object);
  bool Show();

 private:
  OvtQeWlanCfg& m_wlan;
};

/* Opens the advanced form for ulCfg_m; on OK the edited record replaces
 * `wlan`. 0. */
int OvtQeWLanAdvHandler(ST_ACCU_CONNECTION* connection, ST_WLAN* wlan);
int OvtQeWLanAdvValidate(void);

#endif
