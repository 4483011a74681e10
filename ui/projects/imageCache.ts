// A least-recently-used cache with a count limit and an optional weight limit (bytes),
// handing every entry it lets go of to a release function.

export interface LruOptions<V> {
  maxEntries: number;
  /** With `weigh`: the most total weight kept; an entry heavier than this alone is not kept. */
  maxWeight?: number;
  weigh?: (value: V) => number;
  /** Called for every entry that leaves the cache (evicted, replaced, deleted or cleared). */
  release?: (value: V, key: string) => void;
}

export class LruCache<V> {
  // A Map iterates in insertion order, so the first key is the least recently used.
  private readonly entries = new Map<string, V>();
  private weight = 0;

  constructor(private readonly options: LruOptions<V>) {}

  get size(): number {
    return this.entries.size;
  }

  get totalWeight(): number {
    return this.weight;
  }

  has(key: string): boolean {
    return this.entries.has(key);
  }

  /** The value, moved to the newest position. */
  get(key: string): V | undefined {
    if (!this.entries.has(key)) return undefined;
    const value = this.entries.get(key)!;
    this.entries.delete(key);
    this.entries.set(key, value);
    return value;
  }

  /** The value without changing its position. */
  peek(key: string): V | undefined {
    return this.entries.get(key);
  }

  set(key: string, value: V): void {
    const old = this.entries.get(key);
    if (this.entries.has(key)) {
      this.entries.delete(key);
      this.weight -= this.weigh(old as V);
      if (old !== value) this.options.release?.(old as V, key);
    }
    this.entries.set(key, value);
    this.weight += this.weigh(value);
    this.trim();
  }

  delete(key: string): boolean {
    if (!this.entries.has(key)) return false;
    const value = this.entries.get(key)!;
    this.entries.delete(key);
    this.weight -= this.weigh(value);
    this.options.release?.(value, key);
    return true;
  }

  clear(): void {
    for (const key of [...this.entries.keys()]) this.delete(key);
  }

  keys(): string[] {
    return [...this.entries.keys()];
  }

  private weigh(value: V): number {
    return this.options.weigh ? this.options.weigh(value) : 0;
  }

  private trim(): void {
    const maxWeight = this.options.maxWeight ?? Number.POSITIVE_INFINITY;
    while (this.entries.size > this.options.maxEntries || this.weight > maxWeight) {
      const oldest = this.entries.keys().next();
      if (oldest.done) break;
      this.delete(oldest.value);
    }
  }
}
