// Dimension lists: the lengths and strides of a descriptor, and its batch
// (number of transforms and distances), as commit normalises them.
#include <utility>

#include "dft/interface/build_interface.h"
#include "service/memory.h"
#include "service/service.h"

namespace {

// Keeps lists of items, each with n, is and os, and offers the operations that build, reorder and
// shorten them. A list owns its items array: create, copy and join may allocate it, and destroy
// frees it. count doubles as the known capacity, so erasing lowers count in place and a later copy
// or join of more items allocates anew. Order matters to compress, which merges only neighbours
// with the inner one first, as a sort by is can arrange.
constexpr int32_t items_alignment = 16;

iotensor_item* allocate_items(int count) {
  if (count <= 0) return nullptr;
  return static_cast<iotensor_item*>(
      nxr_serv_malloc(uint64_t(count) * sizeof(iotensor_item), items_alignment));
}

void erase_item(Iotensor* tensor, int index) {
  for (int k = index; k + 1 < tensor->count; ++k) tensor->items[k] = tensor->items[k + 1];
  --tensor->count;
}

}  // namespace

extern "C" {

int NXR_DFT(Iotensor_create)(Iotensor* tensor, int count) {
  tensor->count = count;
  tensor->items = allocate_items(count);
  // A count of zero or less also returns 1, since no array is allocated for it.
  return tensor->items ? 0 : 1;
}

void NXR_DFT(Iotensor_destroy)(Iotensor* tensor) {
  if (tensor->items) nxr_serv_free(tensor->items);
  // Cleared so that a second destroy does nothing and a later copy allocates afresh.
  tensor->items = nullptr;
}

int NXR_DFT(Iotensor_copy)(Iotensor* destination, const Iotensor* source, int mode) {
  if (source->count > destination->count || !destination->items) {
    // Allocated before the old array is freed, so a failure returns 1 with the destination
    // unchanged.
    iotensor_item* fresh = allocate_items(source->count);
    if (!fresh && source->count > 0) return 1;
    if (destination->items) nxr_serv_free(destination->items);
    destination->items = fresh;
  }
  destination->count = source->count;
  for (int i = 0; i < source->count; ++i) {
    const iotensor_item& from = source->items[i];
    iotensor_item& to = destination->items[i];
    // With n 8, is 1 and os 2, mode 1 stores strides 1 and 1, mode 2 stores 2 and 2, and mode 3
    // swaps them to 2 and 1.
    switch (mode) {
      case 1:
        to = {from.n, from.is, from.is};
        break;
      case 2:
        to = {from.n, from.os, from.os};
        break;
      case 3:
        to = {from.n, from.os, from.is};
        break;
      default:
        to = from;
        break;
    }
  }
  return 0;
}

void NXR_DFT(Iotensor_sort)(Iotensor* tensor) {
  for (int i = 0; i + 1 < tensor->count; ++i)
    for (int j = i + 1; j < tensor->count; ++j)
      if (tensor->items[i].is > tensor->items[j].is) std::swap(tensor->items[i], tensor->items[j]);
}

void NXR_DFT(Iotensor_remove1)(Iotensor* tensor) {
  // Walking from the end keeps erasing from skipping items. One item is always left: n values 1,
  // 1, 1 become 1, and 1, 5 become 5.
  for (int i = tensor->count - 1; i >= 0 && tensor->count > 1; --i)
    if (tensor->items[i].n == 1) erase_item(tensor, i);
}

int NXR_DFT(Iotensor_compress)(Iotensor* tensor) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (int j = tensor->count - 1; j >= 1; --j) {
      iotensor_item& inner = tensor->items[j - 1];
      const iotensor_item& outer = tensor->items[j];
      // Both strides must continue without a gap: n 4 with strides 1, then n 8 with strides 4,
      // gives 4 * 1 = 4 and merges into n 32 with strides 1.
      if (inner.n * inner.is == outer.is && inner.n * inner.os == outer.os) {
        // outer refers to slot j, which erasing may overwrite, so its n is used first.
        inner.n *= outer.n;
        erase_item(tensor, j);
        merged = true;
        break;
      }
    }
  }
  return tensor->count;
}

int NXR_DFT(Iotensor_join)(Iotensor* destination, const Iotensor* first, const Iotensor* second) {
  const iotensor_item* a = first->items;
  const iotensor_item* b = second->items;
  const int first_count = first->count;
  const int second_count = second->count;
  const int total = first_count + second_count;
  iotensor_item* joined = destination->items;
  iotensor_item* replaced = nullptr;
  if (total > destination->count || !joined) {
    joined = allocate_items(total);
    if (!joined && total > 0) return 1;
    replaced = destination->items;
  }
  // Without a fresh array the destination can only be a source whose
  // partner is empty, so copying in order never overwrites unread items.
  for (int i = 0; i < first_count; ++i) joined[i] = a[i];
  for (int i = 0; i < second_count; ++i) joined[first_count + i] = b[i];
  // Freed only after the copies, because the old array may belong to one of the sources.
  if (replaced) nxr_serv_free(replaced);
  destination->items = joined;
  destination->count = total;
  return 0;
}

int NXR_DFT(Iotensor_is_inplace)(const Iotensor* tensor) {
  // An empty list counts as in place.
  for (int i = 0; i < tensor->count; ++i)
    if (tensor->items[i].is != tensor->items[i].os) return 0;
  return 1;
}

void NXR_DFT(Iotensor_print)(const Iotensor* tensor, FILE* stream) {
  if (!tensor) return;
  for (int i = 0; i < tensor->count; ++i) {
    const iotensor_item& item = tensor->items[i];
    // Two items print as 8:1:1x16:8:8, with no line end.
    nxr_serv_fprintf_s(stream, "%s%li:%ti:%ti", i == 0 ? "" : "x", long(item.n), ptrdiff_t(item.is),
                       ptrdiff_t(item.os));
  }
  std::fflush(stream);
}

}  // extern "C"
