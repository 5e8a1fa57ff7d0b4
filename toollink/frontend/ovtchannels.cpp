#include "toollink/frontend/ovtchannels.h"

#include <string.h>

namespace {

const uint8_t kEmpty[] = {255};
const uint8_t kBgn11[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 255};
const uint8_t kBgn13[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 255};
const uint8_t kBgn14[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255};
const uint8_t kUnii1[] = {36, 40, 44, 48, 255};
const uint8_t kUnii2[] = {52, 56, 60, 64, 255};
const uint8_t kUnii2ExtUs[] = {100, 104, 108, 112, 116, 132, 136, 140, 255};
const uint8_t kUnii2Ext[] = {100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140, 255};
const uint8_t kUnii3[] = {149, 153, 157, 161, 165, 255};

int table_count(const uint8_t* table) {
  int n = 0;
  while (table[n] != 255) ++n;
  return n;
}

// Band order of mode changes: 2.4 GHz, U-NII-1, U-NII-2, U-NII-2 Extended,
// U-NII-3, SRD (which shares the U-NII-3 table).
constexpr uint16_t kBandBits[6] = {0x07, 0x08, 0x10, 0x20, 0x40, 0x80};

}  // namespace

OvtChannels::OvtChannels()
    : m_aucBGN(nullptr), m_aucAUnii1(nullptr), m_aucAUnii2(nullptr), m_aucAUnii2Ext(nullptr), m_aucAUnii3(nullptr),
      m_iBGNCount(0), m_iAUnii1Count(0), m_iAUnii2Count(0), m_iAUnii2ExtCount(0), m_iAUnii3Count(0), m_iCount(0),
      m_usWlanUsedMode(0) {
  memset(m_aucChannels, 255, sizeof m_aucChannels);
  memset(m_abEnabled, 0, sizeof m_abEnabled);
  OvtChannels::InitializeChannels();
}

void OvtChannels::InitializeChannels() {
  m_aucBGN = m_aucAUnii1 = m_aucAUnii2 = m_aucAUnii2Ext = m_aucAUnii3 = kEmpty;
}

void OvtChannels::SetTables(const uint8_t* bgn, const uint8_t* unii1, const uint8_t* unii2, const uint8_t* unii2Ext,
                            const uint8_t* unii3) {
  m_aucBGN = bgn;
  m_aucAUnii1 = unii1;
  m_aucAUnii2 = unii2;
  m_aucAUnii2Ext = unii2Ext;
  m_aucAUnii3 = unii3;
  m_iBGNCount = table_count(bgn);
  m_iAUnii1Count = table_count(unii1);
  m_iAUnii2Count = table_count(unii2);
  m_iAUnii2ExtCount = table_count(unii2Ext);
  m_iAUnii3Count = table_count(unii3);
}

void WorldChannels::InitializeChannels() { SetTables(kBgn11, kUnii1, kEmpty, kEmpty, kEmpty); }
void UsChannels::InitializeChannels() { SetTables(kBgn11, kUnii1, kUnii2, kUnii2ExtUs, kUnii3); }
void EuChannels::InitializeChannels() { SetTables(kBgn13, kUnii1, kUnii2, kUnii2Ext, kUnii3); }
void JpChannels::InitializeChannels() { SetTables(kBgn14, kUnii1, kUnii2, kUnii2Ext, kEmpty); }
void ChinaChannels::InitializeChannels() { SetTables(kBgn13, kUnii1, kUnii2, kEmpty, kUnii3); }

const uint8_t* OvtChannels::BandTable(int band) const {
  switch (band) {
    case 0: return m_aucBGN;
    case 1: return m_aucAUnii1;
    case 2: return m_aucAUnii2;
    case 3: return m_aucAUnii2Ext;
    default: return m_aucAUnii3;
  }
}

int OvtChannels::Find(uint8_t channel) const { return IndexOf(m_aucChannels, m_iCount, channel); }

void OvtChannels::AppendChannel(uint8_t channel) {
  if (m_iCount > 63) return;
  int at = 0;
  while (at < m_iCount && m_aucChannels[at] < channel) ++at;
  if (at < m_iCount && m_aucChannels[at] == channel) return;
  memmove(&m_aucChannels[at + 1], &m_aucChannels[at], static_cast<size_t>(m_iCount - at));
  memmove(&m_abEnabled[at + 1], &m_abEnabled[at], static_cast<size_t>(m_iCount - at) * sizeof(bool));
  m_aucChannels[at] = channel;
  m_abEnabled[at] = true;
  ++m_iCount;
}

void OvtChannels::AppendChannels(const uint8_t* table) {
  for (int i = 0; table && table[i] != 255; ++i) AppendChannel(table[i]);
}

void OvtChannels::RemoveChannel(uint8_t channel) {
  int at = Find(channel);
  if (at < 0) return;
  int rest = m_iCount - at - 1;
  memmove(&m_aucChannels[at], &m_aucChannels[at + 1], static_cast<size_t>(rest));
  memmove(&m_abEnabled[at], &m_abEnabled[at + 1], static_cast<size_t>(rest) * sizeof(bool));
  --m_iCount;
  m_aucChannels[m_iCount] = 255;
  m_abEnabled[m_iCount] = false;
}

void OvtChannels::RemoveChannels(const uint8_t* table) {
  for (int i = 0; table && table[i] != 255; ++i) RemoveChannel(table[i]);
}

void OvtChannels::SetMode(uint16_t mode) {
  if (mode & 0x07) mode |= 0x07;
  uint16_t removed = static_cast<uint16_t>(m_usWlanUsedMode & ~mode);
  uint16_t added = static_cast<uint16_t>(mode & ~m_usWlanUsedMode);
  m_usWlanUsedMode = mode;
  for (int band = 0; band < 6; ++band)
    if (removed & kBandBits[band]) RemoveChannels(BandTable(band));
  for (int band = 0; band < 6; ++band)
    if (added & kBandBits[band]) AppendChannels(BandTable(band));
}

uint8_t OvtChannels::GetChannelAt(int index) const {
  return index >= 0 && index < m_iCount ? m_aucChannels[index] : OVT_CHANNEL_NONE;
}

bool OvtChannels::GetEnabledStateAt(int index) const { return index >= 0 && index < m_iCount && m_abEnabled[index]; }

bool OvtChannels::IsEnabled(uint8_t channel) const {
  int at = Find(channel);
  return at >= 0 && m_abEnabled[at];
}

bool OvtChannels::IsAllowed(uint8_t channel) const {
  for (int band = 0; band < 6; ++band) {
    if (!(m_usWlanUsedMode & kBandBits[band])) continue;
    const uint8_t* table = BandTable(band);
    if (IndexOf(table, table_count(table), channel) >= 0) return true;
  }
  return false;
}

int OvtChannels::Enable(uint8_t channel) {
  int at = Find(channel);
  if (at >= 0) m_abEnabled[at] = true;
  return at;
}

int OvtChannels::Disable(uint8_t channel) {
  int at = Find(channel);
  if (at >= 0) m_abEnabled[at] = false;
  return at;
}

void OvtChannels::EnableAll() {
  for (int i = 0; i < m_iCount; ++i) m_abEnabled[i] = true;
}

void OvtChannels::DisableAll() {
  for (int i = 0; i < m_iCount; ++i) m_abEnabled[i] = false;
}

int OvtChannels::IndexOf(const uint8_t* array, int size, uint8_t value) {
  if (!array) return -1;
  for (int i = 0; i < size; ++i)
    if (array[i] == value) return i;
  return -1;
}

namespace {
struct Regions {
  WorldChannels world;
  UsChannels us;
  EuChannels eu;
  JpChannels jp;
  ChinaChannels china;
};
}  // namespace

OvtChannels& GetOvtChannel(int country) {
  // All five are made together on the first call and live to the program's end.
  static Regions regions;
  switch (country) {
    case BT_WLAN_COUNTRY_USA: return regions.us;
    case BT_WLAN_COUNTRY_EUROPE: return regions.eu;
    case BT_WLAN_COUNTRY_JAPAN: return regions.jp;
    case BT_WLAN_COUNTRY_CHINA: return regions.china;
    default: return regions.world;
  }
}
