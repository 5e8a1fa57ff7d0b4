// The advanced WLAN form (tree 2) and the scan-channel form (tree 3).
#include <stdio.h>

#include <string>
#include <vector>

#include "Sarvint9.h"
#include "objects/choices.h"
#include "objects/plain_text.h"
#include "toollink/frontend/frontend_state.h"
#include "toollink/frontend/ovtqe_form.h"
#include "toollink/frontend/ovtqe_wlan.h"
#include "toollink/frontend/winutils.h"

namespace {

constexpr int kAdv = OVT_ADVANCED_TREE;
constexpr int kScan = OVT_CHANNELS_TREE;
constexpr int kSymbolStop = 0x8002;
constexpr int kNoButton = -1;
constexpr int kCloseEvent = -8;
constexpr int kSizeEvent = -10;
constexpr int kReports = OVT_HANDLING_SELECTABLE | OVT_HANDLING_REPORTS;

bool current_value(int tree, int object, int32_t* value) {
  int32_t* values = nullptr;
  int count = 0, pos = -1;
  if (qe_get_para_objA(tree, object, nullptr, &values, &count, &pos) == -1) return false;
  bool ok = values && pos >= 0 && pos < count;
  if (ok) *value = values[pos];
  if (values) qe_free(values);
  return ok;
}

void set_list(int tree, int object, const std::vector<std::string>& texts, const std::vector<int32_t>& values,
              int pos) {
  std::vector<const char*> lines;
  for (const auto& t : texts) lines.push_back(t.c_str());
  qe_set_para_objA(tree, object, lines.data(), values.data(), int(lines.size()), pos);
  qe_set_pos(tree, object, pos);
}

bool ticked(int tree, int object) {
  int state = qe_get_state(tree, object);
  return state != -1 && (state & OVT_STATE_TICKED);
}

void tick(int tree, int object, bool on) { qe_set_state(tree, object, OVT_STATE_TICKED, on ? 1 : 0); }

bool customised_channels(uint32_t hardware) { return (hardware & 0x200000) && (hardware & 0x2000); }

void stop_message(const char* text) { qe::dialogbox_as_is(text, kSymbolStop, QE_OK, kNoButton, kNoButton); }

// The band bits a mode covers: any 2.4 GHz standard is the whole 2.4 GHz band.
uint16_t bands_of(uint16_t mode) { return uint16_t(((mode & 0x07) ? 0x07 : 0) | (mode & 0x78)); }

}  // namespace

OvtQeWLanAdv::OvtQeWLanAdv(uint32_t hardware, ST_ACCU_CONNECTION* connection, const ST_WLAN& wlan)
    : m_wlan(wlan, hardware), m_ulHwCfg(hardware), m_pstConnect(connection) {}

void OvtQeWLanAdv::Fill() {
  FillWirelessMode();
  UpdateWirelessModePValue(m_wlan.Mode());
  FillChannelList();
  if (qe_set_pos_by_pval(kAdv, OVT_ADV_CHANNEL_LIST, m_wlan.Channel()) < 0)
    qe_set_pos_by_pval(kAdv, OVT_ADV_CHANNEL_LIST, 0);
  UpdateWirelessChannel();
  FillTransmitPower();
  if (qe_set_pos_by_pval(kAdv, OVT_ADV_ROAMING_LIST, int32_t(m_wlan.RoamingAggressiveness())) < 0) {
    qe_set_pos_by_pval(kAdv, OVT_ADV_ROAMING_LIST, WLAN_ROAMING_AGGRESS_DEFAULT);
    m_wlan.SetRoamingAggressiveness(WLAN_ROAMING_AGGRESS_DEFAULT);
  }
  int32_t mode = 0;
  if (qe_set_pos_by_pval(kAdv, OVT_ADV_MODE_LIST, m_wlan.Mode()) < 0 && current_value(kAdv, OVT_ADV_MODE_LIST, &mode))
    SetWlanMode(uint16_t(mode));
  else
    SetWlanMode(m_wlan.Mode());
}

void OvtQeWLanAdv::FillWirelessMode() {
  const uint32_t hardware = m_ulHwCfg & 0x3FF7000;
  std::string text;
  if (hardware == 0x202000) {
    text = "802.11a/b/g/n|127|;802.11a|120|;802.11b/g/n|7|";
    if (m_wlan.SupportedStandards() & WLAN_MODE_SRD) text += ";SRD|128|";
  } else if (hardware == 0x401000 || hardware == 0x402000 || hardware == 0x804000) {
    text = "802.11b/g|3|";
  } else {
    text = "802.11b|1|";
  }
  ListObjFuellen(kAdv, OVT_ADV_MODE_LIST, text.c_str());
  qe_set_pos(kAdv, OVT_ADV_MODE_LIST, 0);
}

void OvtQeWLanAdv::UpdateWirelessModePValue(uint16_t mode) {
  uint16_t bands = mode & 0x78;
  if (!bands) bands = 0x78;
  char** texts = nullptr;
  int32_t* values = nullptr;
  int count = 0, pos = 0;
  if (qe_get_para_objA(kAdv, OVT_ADV_MODE_LIST, &texts, &values, &count, &pos) == -1) return;
  if (texts && values) {
    for (int i = 0; i < count; ++i)
      if (values[i] & 0x78) values[i] = (values[i] & ~0x78) | bands;
    qe_set_para_objA(kAdv, OVT_ADV_MODE_LIST, texts, values, count, pos);
    qe_set_pos(kAdv, OVT_ADV_MODE_LIST, pos);
  }
  if (texts) qe_free_list(texts, count);
  if (values) qe_free(values);
}

void OvtQeWLanAdv::FillChannelList() {
  int32_t keep = -1;
  if (!current_value(kAdv, OVT_ADV_CHANNEL_LIST, &keep)) keep = -1;
  std::vector<std::string> texts = {"Auto"};
  std::vector<int32_t> values = {0};
  if (customised_channels(m_ulHwCfg)) {
    texts.emplace_back("Customized");
    values.push_back(255);
  }
  OvtChannels& plan = m_wlan.Channels();
  for (int i = 0; i < plan.GetCount(); ++i) {
    texts.push_back(std::to_string(plan.GetChannelAt(i)));
    values.push_back(plan.GetChannelAt(i));
  }
  int pos = 0;
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i] == keep) pos = int(i);
  set_list(kAdv, OVT_ADV_CHANNEL_LIST, texts, values, pos);
}

void OvtQeWLanAdv::UpdateWirelessChannel() {
  int32_t channel = 0;
  if (!current_value(kAdv, OVT_ADV_CHANNEL_LIST, &channel)) channel = 0;
  m_wlan.SetChannel(uint8_t(channel));
  const bool custom = channel == 255 && customised_channels(m_ulHwCfg);
  qe_set_handling(kAdv, OVT_ADV_CHANNELS_BUTTON, OVT_HANDLING_SELECTABLE, custom ? 1 : 0);
}

void OvtQeWLanAdv::FillTransmitPower() {
  std::vector<std::string> texts;
  std::vector<int32_t> values;
  int32_t fallback;
  const bool automatic = EnSubToolType_m == 4 || EnSubToolType_m == 5;
  if (automatic) {
    texts = {"Auto"};
    values = {BT_WLAN_TRANS_PWR_UNKNOWN};
    fallback = BT_WLAN_TRANS_PWR_UNKNOWN;
  } else {
    texts = {"Lowest", "Low", "Medium", "High"};
    values = {240, 241, 242, 243};
    fallback = BT_WLAN_TRANS_PWR_HIGH;
    if (!(m_wlan.Mode() & WLAN_MODE_SRD)) {
      texts.emplace_back("Highest");
      values.push_back(BT_WLAN_TRANS_PWR_HIGHEST);
      fallback = BT_WLAN_TRANS_PWR_HIGHEST;
    }
  }
  qe_set_handling(kAdv, OVT_ADV_POWER_LIST, OVT_HANDLING_SELECTABLE, automatic ? 0 : 1);
  set_list(kAdv, OVT_ADV_POWER_LIST, texts, values, 0);
  // A power this list does not hold becomes its default.
  if (qe_set_pos_by_pval(kAdv, OVT_ADV_POWER_LIST, int32_t(m_wlan.TransmitPower())) < 0) {
    qe_set_pos_by_pval(kAdv, OVT_ADV_POWER_LIST, fallback);
    m_wlan.SetTransmitPower(uint32_t(fallback));
  }
}

void OvtQeWLanAdv::Update5GHzControl() {
  const uint16_t mode = m_wlan.Mode(), mask = m_wlan.ModeMask();
  const bool usable = mode & 0xF8;
  qe_set_handling(kAdv, OVT_ADV_BANDS, OVT_HANDLING_SELECTABLE, usable ? 1 : 0);
  const struct {
    int object;
    uint16_t bits;
  } boxes[] = {{OVT_ADV_UNII1, 0x08}, {OVT_ADV_UNII2, 0x10}, {OVT_ADV_UNII2E, 0x20}, {OVT_ADV_UNII3, 0xC0}};
  for (const auto& b : boxes) {
    qe_set_handling(kAdv, b.object, kReports, usable && (mask & b.bits) ? 1 : 0);
    tick(kAdv, b.object, mode & b.bits);
  }
}

void OvtQeWLanAdv::UpdateTransmitPower() {
  int32_t power = 0;
  if (current_value(kAdv, OVT_ADV_POWER_LIST, &power)) m_wlan.SetTransmitPower(uint32_t(power));
}

void OvtQeWLanAdv::UpdateRoamingAggressiveness() {
  int32_t value = 0;
  if (current_value(kAdv, OVT_ADV_ROAMING_LIST, &value)) m_wlan.SetRoamingAggressiveness(uint32_t(value));
}

void OvtQeWLanAdv::SetWlanMode(uint16_t mode) {
  m_wlan.SetMode(mode);
  UpdateWirelessModePValue(m_wlan.Mode());
  Update5GHzControl();
  FillChannelList();
  UpdateWirelessChannel();
}

int OvtQeWLanAdv::OnUniiClick(int object) {
  uint16_t bit = object == OVT_ADV_UNII1    ? 0x08
                 : object == OVT_ADV_UNII2  ? 0x10
                 : object == OVT_ADV_UNII2E ? 0x20
                 : object == OVT_ADV_UNII3  ? 0x40
                                            : 0;
  if (!bit) return 0;
  const uint16_t mode = m_wlan.Mode();
  const uint16_t changed = ticked(kAdv, object) ? uint16_t(mode | bit) : uint16_t(mode & ~bit);
  if (!(changed & 0x78)) {
    tick(kAdv, object, true);
    stop_message("At least one U-NII radio band shall stay active");
    return 0;
  }
  if (changed == mode) return 0;
  SetWlanMode(changed);
  return 1;
}

int OvtQeWLanAdv::Show() {
  Fill();
  qe_set_attr(kAdv, -1, 2, 1);
  const int window = qe_form_draw(kAdv);
  int confirmed = 0;
  for (bool done = false; !done;) {
    const int event = qe_event();
    int32_t mode = 0;
    switch (event) {
      case OVT_ADV_CHANNELS_BUTTON: {
        OvtQeWlanScanChannels scan(m_wlan);
        if (scan.Show()) m_wlan.StoreCustomChannels();
        break;
      }
      case OVT_ADV_MODE_LIST:
        if (current_value(kAdv, OVT_ADV_MODE_LIST, &mode) && mode != m_wlan.Mode()) SetWlanMode(uint16_t(mode));
        FillTransmitPower();
        break;
      case OVT_ADV_POWER_LIST: UpdateTransmitPower(); break;
      case OVT_ADV_CHANNEL_LIST:
        UpdateWirelessChannel();
        m_wlan.StoreCustomChannels();
        break;
      case OVT_ADV_UNII1:
      case OVT_ADV_UNII2:
      case OVT_ADV_UNII2E:
      case OVT_ADV_UNII3: OnUniiClick(event); break;
      case OVT_ADV_ROAMING_LIST: UpdateRoamingAggressiveness(); break;
      case QE_OK:
        m_wlan.StoreCustomChannels();
        confirmed = 1;
        done = true;
        break;
      // Closing the window is a cancel: the loop must end somehow.
      case QE_CANCEL:
      case kCloseEvent:
      case -1: done = true; break;
      default: break;
    }
  }
  qe_form_redraw(window);
  return confirmed;
}

const OvtQeWlanScanChannels::CTRL OvtQeWlanScanChannels::m_astCtrls[38] = {
    {76, 1, 0x07},    {77, 2, 0x07},    {83, 3, 0x07},    {89, 4, 0x07},    {90, 5, 0x07},    {91, 6, 0x07},
    {92, 7, 0x07},    {98, 8, 0x07},    {99, 9, 0x07},    {100, 10, 0x07},  {101, 11, 0x07},  {102, 12, 0x07},
    {103, 13, 0x07},  {104, 14, 0x07},  {93, 36, 0x08},   {94, 40, 0x08},   {95, 44, 0x08},   {96, 48, 0x08},
    {97, 52, 0x10},   {109, 56, 0x10},  {110, 60, 0x10},  {111, 64, 0x10},  {115, 100, 0x20}, {116, 104, 0x20},
    {117, 108, 0x20}, {118, 112, 0x20}, {119, 116, 0x20}, {120, 120, 0x20}, {121, 124, 0x20}, {122, 128, 0x20},
    {123, 132, 0x20}, {124, 136, 0x20}, {125, 140, 0x20}, {128, 149, 0x40}, {129, 153, 0x40}, {130, 157, 0x40},
    {131, 161, 0x40}, {132, 165, 0x40},
};

void OvtQeWlanScanChannels::Fill() {
  OvtChannels& plan = m_wlan.Channels();
  for (const CTRL& c : m_astCtrls) {
    const bool allowed = plan.IsAllowed(c.ucChannel);
    qe_set_handling(kScan, c.lCtrl, kReports, allowed ? 1 : 0);
    tick(kScan, c.lCtrl, allowed && plan.IsEnabled(c.ucChannel));
  }
}

void OvtQeWlanScanChannels::Save() {
  OvtChannels& plan = m_wlan.Channels();
  for (const CTRL& c : m_astCtrls) {
    if (ticked(kScan, c.lCtrl)) plan.Enable(c.ucChannel);
    else plan.Disable(c.ucChannel);
  }
  m_wlan.StoreCustomChannels();
}

void OvtQeWlanScanChannels::ValidateChannels(int object) {
  uint16_t used = 0, offered = 0;
  const CTRL* clicked = nullptr;
  OvtChannels& plan = m_wlan.Channels();
  for (const CTRL& c : m_astCtrls) {
    if (ticked(kScan, c.lCtrl)) used |= c.usMode;
    if (plan.IsAllowed(c.ucChannel)) offered |= c.usMode;
    if (c.lCtrl == object) clicked = &c;
  }
  if (!clicked) return;
  // Only the bands of the mode that this region has channels in must keep one.
  const uint16_t wanted = bands_of(m_wlan.MappedModeForCheckboxes(used)) & offered;
  if ((used & offered) == wanted) return;
  tick(kScan, clicked->lCtrl, true);
  stop_message("At least one channel in each enabled channel group (band) must stay active");
}

bool OvtQeWlanScanChannels::Show() {
  Fill();
  const int window = qe_form_draw(kScan);
  bool confirmed = false;
  for (bool done = false; !done;) {
    const int event = qe_event();
    if (event == QE_OK) {
      Save();
      confirmed = true;
      done = true;
    } else if (event == QE_CANCEL || event == kCloseEvent || event == -1) {
      done = true;
    } else if (event != kSizeEvent) {
      ValidateChannels(event);
    }
  }
  qe_form_redraw(window);
  return confirmed;
}

int OvtQeWLanAdvHandler(ST_ACCU_CONNECTION* connection, ST_WLAN* wlan) {
  if (!wlan) return 0;
  OvtQeWLanAdv form(ulCfg_m, connection, *wlan);
  if (form.Show()) *wlan = form.GetWlan();
  return 0;
}

int OvtQeWLanAdvValidate(void) { return 0; }
