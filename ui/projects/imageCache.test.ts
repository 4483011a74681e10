import { describe, expect, it } from "vitest";
import { LruCache } from "./imageCache";

function cacheWithLog(options: { maxEntries: number; maxWeight?: number }) {
  const released: string[] = [];
  const cache = new LruCache<number>({
    ...options,
    weigh: (value) => value,
    release: (_value, key) => released.push(key),
  });
  return { cache, released };
}

describe("LruCache", () => {
  it("lets go of the least recently used entry beyond the count limit", () => {
    const { cache, released } = cacheWithLog({ maxEntries: 3 });
    for (const key of ["a", "b", "c"]) cache.set(key, 1);
    cache.get("a"); // a is now the newest
    cache.peek("b"); // peeking keeps b the oldest
    cache.set("d", 1);
    expect(released).toEqual(["b"]);
    expect(cache.keys()).toEqual(["c", "a", "d"]);
  });

  it("keeps the total weight within its limit, and never keeps a single entry heavier than it", () => {
    const { cache, released } = cacheWithLog({ maxEntries: 10, maxWeight: 10 });
    cache.set("a", 4);
    cache.set("b", 4);
    cache.set("c", 4);
    expect(released).toEqual(["a"]);
    expect(cache.totalWeight).toBe(8);
    cache.set("huge", 11);
    expect(cache.size).toBe(0);
    expect(cache.totalWeight).toBe(0);
    expect(released).toEqual(["a", "b", "c", "huge"]);
  });

  it("releases a replaced value, and every value on clear", () => {
    const { cache, released } = cacheWithLog({ maxEntries: 5 });
    cache.set("a", 1);
    cache.set("a", 2);
    cache.set("b", 1);
    expect(cache.delete("zzz")).toBe(false);
    cache.clear();
    expect(released).toEqual(["a", "a", "b"]);
    expect(cache.size).toBe(0);
  });
});
