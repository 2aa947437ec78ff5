#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <utility>

namespace didada {

// The ordered hand-off from the worker to the GUI thread. One producer (the worker), one
// consumer (the GUI thread). Push never blocks, never waits and never drops: the queue is an
// unbounded list of chunks of ChunkSize values; the producer takes a new chunk only when its
// chunk is full, reusing the chunks the consumer has finished with, and allocates only when
// there is none. Chunks are kept for reuse until the queue is destroyed.
template <class T, std::size_t ChunkSize = 256>
class EventQueue {
  static_assert(ChunkSize > 0);

 public:
  EventQueue() : oldest_(new Chunk), writeChunk_(oldest_), readChunk_(oldest_), consumerChunk_(oldest_) {}
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // Neither thread may use the queue any more; values still queued are destroyed.
  ~EventQueue() {
    Drain([](T&&) {});
    for (Chunk* chunk = oldest_; chunk != nullptr;) {
      Chunk* next = chunk->next.load(std::memory_order_relaxed);
      delete chunk;
      chunk = next;
    }
  }

  // Producer (worker thread).
  void Push(const T& value) {
    if (writeIndex_ == ChunkSize) {
      Chunk* fresh = TakeChunk();
      writeChunk_->next.store(fresh, std::memory_order_release);
      writeChunk_ = fresh;
      writeIndex_ = 0;
    }
    new (writeChunk_->Slot(writeIndex_)) T(value);
    ++writeIndex_;
    writeChunk_->published.store(writeIndex_, std::memory_order_release);
  }

  // Consumer (GUI thread): calls f(value) for each queued value, oldest first, with the value
  // as an rvalue; returns how many. Values pushed while it runs may or may not be included.
  template <class F>
  std::size_t Drain(F&& f) {
    std::size_t count = 0;
    for (;;) {
      Chunk* chunk = readChunk_;
      const std::size_t available = chunk->published.load(std::memory_order_acquire);
      for (; readIndex_ < available; ++readIndex_, ++count) {
        T* value = std::launder(reinterpret_cast<T*>(chunk->Slot(readIndex_)));
        f(std::move(*value));
        value->~T();
      }
      if (readIndex_ < ChunkSize) return count;
      Chunk* next = chunk->next.load(std::memory_order_acquire);
      if (next == nullptr) return count;
      readChunk_ = next;
      readIndex_ = 0;
      // From here on the producer may reuse `chunk` and every chunk before it.
      consumerChunk_.store(next, std::memory_order_release);
    }
  }

  // Producer (worker thread): chunks allocated so far, for tests and benchmarks.
  std::size_t ChunkCount() const { return chunkCount_; }

  // Consumer (GUI thread).
  bool Empty() const {
    if (readIndex_ < readChunk_->published.load(std::memory_order_acquire)) return false;
    if (readIndex_ < ChunkSize) return true;
    const Chunk* next = readChunk_->next.load(std::memory_order_acquire);
    return next == nullptr || next->published.load(std::memory_order_acquire) == 0;
  }

 private:
  struct Chunk {
    alignas(T) std::byte storage[ChunkSize * sizeof(T)];
    std::atomic<std::size_t> published{0};  // values written into this chunk
    std::atomic<Chunk*> next{nullptr};

    void* Slot(std::size_t index) { return storage + index * sizeof(T); }
  };

  // Producer only. The chunks from oldest_ up to the one the consumer reads are finished with.
  Chunk* TakeChunk() {
    if (oldest_ == consumerChunk_.load(std::memory_order_acquire)) {
      ++chunkCount_;
      return new Chunk;
    }
    Chunk* chunk = oldest_;
    oldest_ = chunk->next.load(std::memory_order_relaxed);
    chunk->published.store(0, std::memory_order_relaxed);
    chunk->next.store(nullptr, std::memory_order_relaxed);
    return chunk;
  }

  // Producer side, on its own cache line.
  alignas(64) Chunk* oldest_;
  Chunk* writeChunk_;
  std::size_t writeIndex_ = 0;
  std::size_t chunkCount_ = 1;

  // Consumer side.
  alignas(64) Chunk* readChunk_;
  std::size_t readIndex_ = 0;
  std::atomic<Chunk*> consumerChunk_;  // written by the consumer, read by the producer
};

}  // namespace didada
