#pragma once

class ElidedLabel;
class StoreWriter;

// The quiet line that says a store is not on the disk yet: "Not saved: <the
// writer's failure>" ("Not saved: No space left on device"), shown while the
// failure lasts and hidden once the store is saved.
namespace SaveStatus {

// Keeps `line` in step with the failures of `writer`, from now on.
void follow(ElidedLabel* line, const StoreWriter* writer);

} // namespace SaveStatus
