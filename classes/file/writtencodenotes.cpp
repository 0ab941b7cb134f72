/*
 * Keeps, under one mutex, the names already told and the names waiting to be told, so that each
 * name is queued once and taken once, in the order it was noted.
 */
#include "classes/file/writtencodenotes.h"

#include <mutex>
#include <unordered_set>

namespace velmora {
namespace {

// Native modules load on the game thread, but the movie decoder may load on another.
struct WrittenCodeNotes {
  std::mutex lock;
  std::unordered_set<std::string> told;
  std::vector<std::string> pending;
};

WrittenCodeNotes& Notes() {
  static WrittenCodeNotes notes;
  return notes;
}

}  // namespace

void NoteWrittenCodeRefused(const std::string& name) {
  WrittenCodeNotes& notes = Notes();
  std::lock_guard<std::mutex> held(notes.lock);
  // insert reports a new name only the first time, so a repeated refusal queues nothing.
  if (notes.told.insert(name).second) notes.pending.push_back(name);
}

std::vector<std::string> TakeWrittenCodeRefusals() {
  WrittenCodeNotes& notes = Notes();
  std::lock_guard<std::mutex> held(notes.lock);
  std::vector<std::string> taken;
  taken.swap(notes.pending);
  return taken;
}

void ForgetWrittenCodeRefusals(bool pending) {
  WrittenCodeNotes& notes = Notes();
  std::lock_guard<std::mutex> held(notes.lock);
  notes.told.clear();
  if (pending) {
    notes.pending.clear();
  } else {
    // Names still waiting go back into told, so noting one of them again does not queue it twice.
    for (const std::string& name : notes.pending) notes.told.insert(name);
  }
}

}  // namespace velmora
