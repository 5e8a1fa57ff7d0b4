// The radio part of a WLAN record on its region's channel plan.
#include <string.h>

#include "toollink/frontend/ovtqe_wlan.h"

namespace {

constexpr uint8_t kAuto = 0;
constexpr uint8_t kCustom = 255;
constexpr size_t kSlots = 32;

}  // namespace

OvtQeWlanCfg::OvtQeWlanCfg(const ST_WLAN& wlan, uint32_t hardware)
    : m_stWlan(wlan), m_ulHwCfg(hardware), m_usModeMask(0), m_channels(GetOvtChannel(wlan.ucCountry)) {
  if (m_stWlan.usWlanMode == 0) m_stWlan.usWlanMode = WLAN_MODE_80211B | WLAN_MODE_80211G | WLAN_MODE_80211N;
  m_channels.SetMode(m_stWlan.usWlanMode);
  UpdateModeMask();
  SetChannel(m_stWlan.ucChannel);
}

void OvtQeWlanCfg::UpdateModeMask() {
  const uint16_t mode = m_stWlan.usWlanMode;
  uint16_t mask = 0;
  if (mode & 0x07) mask |= 0x07;
  if (mode & 0x78) mask |= 0x78;
  if (mode & 0x80) mask |= 0x80;
  switch (m_stWlan.ucCountry) {
    case BT_WLAN_COUNTRY_USA:
    case BT_WLAN_COUNTRY_JAPAN: break;
    case BT_WLAN_COUNTRY_EUROPE: mask &= ~WLAN_MODE_UNII_3; break;
    case BT_WLAN_COUNTRY_CHINA: mask &= ~WLAN_MODE_UNII_2_EXT; break;
    default: mask &= 0x0F;
  }
  m_usModeMask = mask;
}

void OvtQeWlanCfg::SetMode(uint16_t mode) {
  switch (m_stWlan.ucCountry) {
    case BT_WLAN_COUNTRY_USA:
    case BT_WLAN_COUNTRY_JAPAN: mode &= ~WLAN_MODE_SRD; break;
    case BT_WLAN_COUNTRY_EUROPE: mode &= ~WLAN_MODE_UNII_3; break;
    case BT_WLAN_COUNTRY_CHINA: mode &= ~WLAN_MODE_UNII_2_EXT; break;
    default: mode &= 0xFF0F;
  }
  m_stWlan.usWlanMode = mode;
  UpdateModeMask();
  m_channels.SetMode(mode);
  StoreCustomChannels();
  SetChannel(m_stWlan.ucChannel);
}

void OvtQeWlanCfg::SetChannel(uint8_t channel) {
  m_stWlan.ucChannel = channel;
  if (channel == kAuto) {
    m_channels.EnableAll();
    return;
  }
  if (channel == kCustom) {
    if (m_stWlan.aubEnabledChannels[0] == 0) {
      m_channels.EnableAll();
      return;
    }
    m_channels.DisableAll();
    for (uint8_t c : m_stWlan.aubEnabledChannels)
      if (c) m_channels.Enable(c);
    for (uint8_t c : m_stWlan.aubEnabledChannels2)
      if (c) m_channels.Enable(c);
    return;
  }
  m_channels.DisableAll();
  m_channels.Enable(channel);
}

void OvtQeWlanCfg::StoreCustomChannels() {
  memset(m_stWlan.aubEnabledChannels, 0, sizeof m_stWlan.aubEnabledChannels);
  memset(m_stWlan.aubEnabledChannels2, 0, sizeof m_stWlan.aubEnabledChannels2);
  size_t n = 0;
  for (int i = 0; i < m_channels.GetCount() && n < 2 * kSlots; ++i) {
    if (!m_channels.GetEnabledStateAt(i)) continue;
    uint8_t c = m_channels.GetChannelAt(i);
    if (n < kSlots) m_stWlan.aubEnabledChannels[n] = c;
    else m_stWlan.aubEnabledChannels2[n - kSlots] = c;
    ++n;
  }
}

uint16_t OvtQeWlanCfg::MappedModeForCheckboxes(uint16_t mode) const {
  uint16_t stored = m_stWlan.usWlanMode;
  if ((mode & WLAN_MODE_UNII_3) && (stored & WLAN_MODE_SRD)) return uint16_t((stored & ~WLAN_MODE_SRD) | WLAN_MODE_UNII_3);
  return stored;
}
