// Tree 43: inserting and editing one variable of the HMI model. The dialog
// works on a copy of the node (with an array's first element or a
// generator's sub-variables behind it); variable_edit places the result in
// the model, names elements and sub-variables and renames references.
#pragma once
#include <functional>
#include <string>

#include "library/hmi/hmi.h"

namespace qe::resed {

inline constexpr int kVariableTree = 43;
inline constexpr int kInsertVariable = 375, kEditVariable = 376;
inline constexpr int kInsertCaption = 58, kEditCaption = 59;

// Objects of tree 43.
namespace variable_form {
inline constexpr int kKindList = 363, kTypeList = 389, kPages = 398, kName = 405, kDescription = 387;
inline constexpr int kMinimum = 408, kMaximum = 410, kValue = 493, kDimensionLabel = 390, kDimension = 391;
inline constexpr int kIsString = 406, kStringLength = 415, kStringValue = 413, kElementLength = 504;
inline constexpr int kTemplates = 512, kTemplatesMore = 514;
inline constexpr int kUnit1 = 418, kUnit2 = 420, kOffsetBefore = 422, kFactor = 424, kOffsetAfter = 426;
inline constexpr int kGeneratorPages = 521;
inline constexpr int kCounter = 534, kRamp = 535, kTriangle = 536, kSawtooth = 539, kSine = 537, kSquare = 538;
inline constexpr int kCounterTiming = 532, kRampMinimum = 523, kRampMaximum = 525, kRampTiming = 530;
inline constexpr int kWaveMinimum = 528, kWaveMaximum = 542, kWaveTiming = 544;
// Pages of 398.
inline constexpr int kPageNone = 0, kPageNumber = 1, kPageString = 2, kPageUnit = 3, kPageGenerator = 4;
// Messages: a name or a number the dialog does not take.
inline constexpr int kNameInUse = 29, kBadName = 518, kBadNumber = 519;
}  // namespace variable_form

// Inserts (375) a variable at list line `line` or edits (376) the line's
// node: 1 when the model changed.
int variable_edit(hmi_project* model, int line, int mode);

// Runs tree 43 on `node` (and the records behind it); `target_kind` is the
// kind of the line the dialog was opened on. 1 confirmed, 0 cancelled.
int variable_dialog(hmi_project* model, data_node* node, int target_kind);

// The full dialog: `fresh` keeps the kind list open (a node being inserted,
// shown again); `name_free` refuses an own name already taken.
using NameCheck = std::function<bool(const std::string& own)>;
int variable_dialog(hmi_project* model, data_node* node, int target_kind, bool fresh, const NameCheck& name_free);

// OK is selectable exactly when the node has a name and a kind.
void variable_ok_update(const data_node* node);

// Text of a field of tree 43 in UTF-8, and a field set from UTF-8.
std::string variable_field(int object);
void set_variable_field(int object, const std::string& text);

}  // namespace qe::resed
