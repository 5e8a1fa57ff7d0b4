#include <cstring>
#include <string>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "library/core/heap.h"
#include "library/core/modules.h"

namespace qe::hmied {

int hmi_copy_variables(const data_node* nodes, int32_t count) {
  if (!nodes || count <= 0) return 0;
  // Names relative to the first record's parent.
  std::string parent = nodes[0].name ? nodes[0].name : "";
  const size_t cut = parent.find_last_of(".:");
  parent = cut == std::string::npos ? std::string() : parent.substr(0, cut + 1);
  hmi_project clip{};
  clip.nodes = static_cast<data_node*>(qe_alloc(static_cast<long>(sizeof(data_node)) * count));
  if (!clip.nodes) return 0;
  clip.node_count = count;
  std::memcpy(static_cast<void*>(clip.nodes), nodes, sizeof(data_node) * static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    data_node& n = clip.nodes[i];
    copy_node_texts(&n);
    n.handle = 0;
    if (n.name && !parent.empty() && std::strncmp(n.name, parent.c_str(), parent.size()) == 0)
      set_heap_text(&n.name, n.name + parent.size());
  }
  int32_t length = 0;
  char* text = XML_WriteFileToMemory(&clip, nullptr, &length);
  XML_FreeVariables(clip.nodes, clip.node_count);
  if (!text) return 0;
  // Made by the server, so that it outlives this program.
  qe_shared_memory_delete(kVariableClipboard);
  auto* view = static_cast<char*>(qe_shared_memory_create(kVariableClipboard, static_cast<long>(length) + 5, 0));
  if (view) {
    std::memcpy(view, &length, 4);
    std::memcpy(view + 4, text, static_cast<size_t>(length));
    view[4 + length] = 0;
    qe_shared_memory_close(kVariableClipboard);
  }
  qe_free(text);
  return view ? 1 : 0;
}

data_node* hmi_paste_variables(int32_t* count) {
  if (count) *count = 0;
  hmi_project* clip = XML_ReadFileW(nullptr);
  if (!clip) return nullptr;
  data_node* nodes = clip->nodes;
  const int32_t n = clip->node_count;
  clip->nodes = nullptr;
  clip->node_count = 0;
  XML_FreeStruct(clip);
  if (!nodes || n <= 0) {
    XML_FreeVariables(nodes, n);
    return nullptr;
  }
  if (count) *count = n;
  return nodes;
}

}  // namespace qe::hmied
