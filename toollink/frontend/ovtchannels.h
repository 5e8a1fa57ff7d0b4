/* WLAN channel plans: the channels a region allows in the bands of a wireless
 * mode, kept as one ascending list with an enabled flag per channel. */
#ifndef QE_TOOLLINK_FRONTEND_OVTCHANNELS_H
#define QE_TOOLLINK_FRONTEND_OVTCHANNELS_H

#include <stdint.h>

/* BT_WLAN_COUNTRY_CODE */
#define BT_WLAN_COUNTRY_UNKNOWN 0
#define BT_WLAN_COUNTRY_WORLD 1
#define BT_WLAN_COUNTRY_USA 2
#define BT_WLAN_COUNTRY_EUROPE 3
#define BT_WLAN_COUNTRY_JAPAN 4
#define BT_WLAN_COUNTRY_CHINA 5
#define BT_WLAN_COUNTRY_MAX 6

#define OVT_CHANNEL_NONE 255
#define OVT_CHANNEL_SLOTS 64

/* In memory only: never written anywhere. */
class OvtChannels {
 public:
  OvtChannels();
  virtual void InitializeChannels();
  virtual ~OvtChannels() = default;
  OvtChannels(const OvtChannels&) = delete;
  OvtChannels& operator=(const OvtChannels&) = delete;

  void AppendChannel(uint8_t channel);
  void AppendChannels(const uint8_t* table);
  void RemoveChannel(uint8_t channel);
  void RemoveChannels(const uint8_t* table);
  void SetMode(uint16_t mode);
  int GetCount() const { return m_iCount; }
  uint8_t GetChannelAt(int index) const;
  bool GetEnabledStateAt(int index) const;
  bool IsEnabled(uint8_t channel) const;
  bool IsAllowed(uint8_t channel) const;
  int Enable(uint8_t channel);
  int Disable(uint8_t channel);
  void EnableAll();
  void DisableAll();
  static int IndexOf(const uint8_t* array, int size, uint8_t value);
  uint16_t UsedMode() const { return m_usWlanUsedMode; }

 protected:
  void SetTables(const uint8_t* bgn, const uint8_t* unii1, const uint8_t* unii2, const uint8_t* unii2Ext,
                 const uint8_t* unii3);

  const uint8_t* m_aucBGN;
  const uint8_t* m_aucAUnii1;
  const uint8_t* m_aucAUnii2;
  const uint8_t* m_aucAUnii2Ext;
  const uint8_t* m_aucAUnii3;
  int32_t m_iBGNCount;
  int32_t m_iAUnii1Count;
  int32_t m_iAUnii2Count;
  int32_t m_iAUnii2ExtCount;
  int32_t m_iAUnii3Count;
  uint8_t m_aucChannels[OVT_CHANNEL_SLOTS];
  bool m_abEnabled[OVT_CHANNEL_SLOTS];
  int32_t m_iCount;
  uint16_t m_usWlanUsedMode;

 private:
  const uint8_t* BandTable(int band) const;
  int Find(uint8_t channel) const;
};

class WorldChannels : public OvtChannels {
 public:
  WorldChannels() { InitializeChannels(); }
  void InitializeChannels() override;
};
class UsChannels : public OvtChannels {
 public:
  UsChannels() { InitializeChannels(); }
  void InitializeChannels() override;
};
class EuChannels : public OvtChannels {
 public:
  EuChannels() { InitializeChannels(); }
  void InitializeChannels() override;
};
class JpChannels : public OvtChannels {
 public:
  JpChannels() { InitializeChannels(); }
  void InitializeChannels() override;
};
class ChinaChannels : public OvtChannels {
 public:
  ChinaChannels() { InitializeChannels(); }
  void InitializeChannels() override;
};

/* The region's shared list: 2 USA, 3 Europe, 4 Japan, 5 China, else world. */
OvtChannels& GetOvtChannel(int country);

#endif
