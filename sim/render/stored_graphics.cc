/*
 * Keeps named pictures in a map together with a running total of their dots. Storing, finding and
 * erasing all normalise the name first, so "logo" and "R:LOGO.GRF" reach the same entry, and
 * storing and erasing keep the total equal to what the map holds.
 */
#include "render/stored_graphics.h"

#include "render/zpl_params.h"

namespace sim::render {

std::string StoredGraphics::object_name(std::string_view given) {
  std::string name = upper(without_line_ends(given));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(name.begin());
  if (name.find(':') == std::string::npos) name = "R:" + name;
  if (name.find('.') == std::string::npos) name += ".GRF";
  return name;
}

bool StoredGraphics::store(std::string_view name, Canvas picture, std::string& error) {
  const std::string key = object_name(name);
  const std::int64_t dots = std::int64_t{picture.width} * picture.height;
  std::int64_t freed = 0;
  if (auto found = graphics_.find(key); found != graphics_.end()) {
    freed = std::int64_t{found->second.width} * found->second.height;
  }
  // A replaced graphic's dots are credited before the limit is tested, so only the difference
  // counts. On refusal the old graphic and the total stay as they were.
  if (dots_ - freed + dots > kMaxStoredDots) {
    error = "stored graphics would hold more than " + std::to_string(kMaxStoredDots) + " dots";
    return false;
  }
  dots_ += dots - freed;
  graphics_[key] = std::move(picture);
  return true;
}

const Canvas* StoredGraphics::find(std::string_view name) const {
  auto found = graphics_.find(object_name(name));
  // The pointer leads into the map's own entry: erasing that name invalidates it, and storing
  // under that name changes the picture behind it.
  return found == graphics_.end() ? nullptr : &found->second;
}

void StoredGraphics::erase(std::string_view name) {
  auto found = graphics_.find(object_name(name));
  if (found == graphics_.end()) return;
  dots_ -= std::int64_t{found->second.width} * found->second.height;
  graphics_.erase(found);
}

}  // namespace sim::render
