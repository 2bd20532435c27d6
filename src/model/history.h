#pragma once
// Undo and redo of the picture held in a layer stack: every layer bitmap and source
// picture, the background, every slot's frame, handle and flags, the canvas size and
// back colour. (The canvas's pixels are not the picture: they are composed again.)
//
// Recording. Everything the program changes in the stack between begin_step and
// end_step is one step:
//   - bitmap writes are seen before they happen through the surfaces' write observer:
//     before the first write into a 64 x 64 tile during a step, that tile's pixels are
//     kept, LZ4-compressed (a tile that does not compress is kept as it is);
//   - a bitmap or canvas image replaced as a whole (Surface::replace_image,
//     Surface::cls_replacing, set_outer_size, assigning a Surface, as resize_picture
//     does) hands the old image to the step: moved, not copied. A command that rewrites
//     every pixel of a layer without reading it (a new picture's clear, a layer's clean
//     or new, apply, a whole-layer fill in copy mode) should hand in a new image this way
//     rather than write over the old one, which would keep it tile by tile, compressed
//     (far smaller, as fast on plain content, several times slower on busy content);
//   - a plain bitmap (one colour, no image: a layer never drawn on) is kept as that
//     colour and size when it is replaced, and gets its image before its first write is
//     announced, so its first step keeps the tiles written over, never a blank image;
//   - the slots' settings (frame, handle, preview, transparent, key, opacity, a bitmap's
//     back colour and picture), the source pictures, the background and the canvas's
//     back colour are compared at end_step with what they were at begin_step. Source
//     pictures and the background are held by identity: assign new images to them,
//     never write into them. The bitmaps' pen state is the tools' and is not kept.
// A step that changed nothing records nothing; tiles that a write left as they were are
// dropped when the step ends.
//
// Undo swaps what a step holds with the stack's current state, so one copy per step is
// kept, and gives the stack back exactly as it was before the step; redo exactly as after
// it. Both report what they changed and touch every bitmap rectangle they write (and the
// canvas when its size changes), so a CanvasComposer recomposes just that and the
// thumbnails follow the generations. A new step after an undo drops the redo branch.
//
// Memory. The steps together keep to a budget (default_budget); when a new step goes over
// it the oldest steps are dropped, but the newest stays as long as memory holds it.
// Before a step that will keep whole images, can_keep says whether memory allows; a step
// may instead go on without undo (stop_recording), which drops every step, since older
// ones cannot be replayed across an unrecorded change. forget() does the same for a
// change made with no step open.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "model/layer_stack.h"
#include "model/picture_size.h"

namespace zorvek {

namespace history_parts {
struct Step;
struct Recording;
}  // namespace history_parts

// What an undo or redo gave back.
struct HistoryChange {
  // Per slot (index k - 1): the bitmap pixels written back, in bitmap pixels; the whole
  // bitmap when its image was swapped; empty when untouched.
  std::array<QRect, LayerStack::kSlots> bitmaps{};
  // Per slot: its source picture changed.
  std::array<bool, LayerStack::kSlots> sources{};
  // A slot's frame, handle, preview, transparent, key, opacity, or its bitmap's back
  // colour or picture.
  bool settings = false;
  bool background = false;
  bool canvas_size = false;    // the canvas's image was swapped (its size changed)
  bool canvas_colour = false;  // the canvas's back colour
  // The size of some bitmap changed (only with a new picture).
  bool bitmap_sizes = false;
};

class History : public QObject, private SurfaceObserver {
  Q_OBJECT

 public:
  static constexpr int kTileSide = 64;

  // Records changes to `stack`, which must outlive the history. `budget_bytes` as given
  // by default_budget unless told otherwise.
  explicit History(LayerStack& stack, std::int64_t budget_bytes = default_budget());
  ~History() override;
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  // The memory budget of all steps together: ZORVEK_HISTORY_MB (a whole number of MiB,
  // 0 or more) when set to one, otherwise a quarter of MemAvailable at start, at most
  // 2 GiB (2 GiB when /proc/meminfo cannot be read).
  static std::int64_t default_budget();
  // The same from a /proc/meminfo text and the variable's value (null when unset).
  static std::int64_t budget_from(const QByteArray& meminfo, const char* history_mb);

  // Opens a step named `name` (shown as "Undo <name>"). Steps do not nest: while one is
  // open, begin_step is ignored.
  void begin_step(const QString& name);
  // Ends the open step, recording what changed (nothing when nothing did).
  void end_step();
  // Ends the open step by giving the stack back as it was at begin_step; nothing is
  // recorded and the redo list stays as it was. Empty when no step was open or it went
  // on without undo (then nothing can be given back).
  std::optional<HistoryChange> cancel_step();
  bool step_open() const { return open_ != nullptr; }
  // The open step goes on without undo: what it kept so far is let go at once, nothing
  // more is kept, and end_step drops every step. Use when keeping it does not fit.
  void stop_recording();
  // The stack was changed outside any step: drops every step, and the current state is no
  // longer the saved one.
  void forget();

  // Whether memory allows a step to keep `bytes` more (whole images it replaces). Older
  // steps may still be dropped for the budget.
  bool can_keep(std::int64_t bytes) const;
  // Bytes of an RGB32 image of `size`.
  static std::int64_t image_bytes(QSize size);
  // Bytes of the canvas and the five bitmaps as they are: what a step that replaces them
  // all (a new picture) keeps.
  static std::int64_t whole_picture_bytes(const LayerStack& stack);
  // Replaces how can_keep asks about memory (tests).
  void set_memory_check(MemoryCheck check) { memory_check_ = std::move(check); }

  // Nothing can be undone or redone while a step is open.
  bool can_undo() const;
  bool can_redo() const;
  // The names of the step undo and redo would act on; empty when none.
  QString undo_name() const;
  QString redo_name() const;
  // Empty (and nothing changed) when there is nothing to undo or redo.
  std::optional<HistoryChange> undo();
  std::optional<HistoryChange> redo();

  // The current state becomes the saved one. With a step open, what was saved is no state
  // of the history: none counts as saved.
  void mark_saved();
  // Whether the stack is in the state last marked saved (the start counts as saved): by
  // position in the history, so undoing back to it counts; false once the saved state can
  // no longer be reached (its steps dropped, a redo branch cut, a change not recorded).
  bool at_saved() const;

  // Steps held (done and undone) and the bytes they hold.
  int step_count() const { return int(steps_.size()); }
  int undo_count() const { return position_; }
  std::int64_t bytes() const { return bytes_; }
  std::int64_t budget() const { return budget_; }
  // Applies at once: the oldest steps are dropped until the rest fit (the newest stays).
  void set_budget(std::int64_t bytes);

 signals:
  // can_undo, can_redo, the names or at_saved may have changed.
  void changed();

 private:
  using Step = history_parts::Step;
  using Recording = history_parts::Recording;

  void before_write(Surface& s, const QRect& rect) override;
  void before_replace(Surface& s) override;

  // 0 for the canvas, k for slot k's bitmap, -1 for any other surface.
  int surface_index(const Surface& s) const;
  Surface& surface(int index);
  void watch(bool on);
  // Keeps the tiles of `rect` not kept yet of surface `index` (1..5).
  void keep_tiles(Surface& s, int index, const QRect& rect);
  // Finishes the open step: drops what did not change; null when nothing did.
  std::unique_ptr<Step> finish_open();
  void drop_open();
  // Swaps the stack with what `step` holds: undo (backwards) or redo.
  HistoryChange swap(Step& step, bool undoing);
  void trim();
  void drop_redo_branch();
  std::uint64_t state_id() const;
  void notify();

  LayerStack& stack_;
  std::int64_t budget_;
  MemoryCheck memory_check_;
  std::vector<std::unique_ptr<Step>> steps_;
  int position_ = 0;  // steps_[0, position_) are done
  std::int64_t bytes_ = 0;
  std::unique_ptr<Step> open_;
  std::unique_ptr<Recording> recording_;  // what the open step is keeping
  bool recording_stopped_ = false;
  // Ids of states: the state after step s has s's id; base_id_ is that before the oldest
  // step held.
  std::uint64_t next_id_ = 1;
  std::uint64_t base_id_ = 0;
  std::uint64_t saved_id_ = 0;
};

}  // namespace zorvek
