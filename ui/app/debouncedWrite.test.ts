import { afterEach, describe, expect, it, vi } from "vitest";
import { debounced, flushBeforePageGoes } from "./debouncedWrite";

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** A run whose completion the test controls. */
function controlledRun() {
  const finishers: Array<() => void> = [];
  const run = vi.fn(() => new Promise<void>((resolve) => finishers.push(resolve)));
  return { run, finishNext: () => finishers.shift()?.() };
}

describe("debounced", () => {
  it("runs once after the last of a burst of requests", async () => {
    vi.useFakeTimers();
    const run = vi.fn(async () => {});
    const work = debounced(100, run);
    work.schedule();
    vi.advanceTimersByTime(60);
    work.schedule();
    vi.advanceTimersByTime(60);
    expect(run).not.toHaveBeenCalled();
    vi.advanceTimersByTime(40);
    expect(run).toHaveBeenCalledTimes(1);
  });

  it("a flush while the timer's run is still writing waits for that write", async () => {
    vi.useFakeTimers();
    const { run, finishNext } = controlledRun();
    const work = debounced(100, run);
    work.schedule();
    vi.advanceTimersByTime(100); // the run starts and is still in progress
    let flushed = false;
    const flushing = work.flush().then(() => (flushed = true));
    await Promise.resolve();
    expect(flushed).toBe(false);
    finishNext();
    await flushing;
    expect(flushed).toBe(true);
    expect(run).toHaveBeenCalledTimes(1);
  });

  it("a flush with newer work pending starts it only after the older write, and waits for both", async () => {
    vi.useFakeTimers();
    const { run, finishNext } = controlledRun();
    const work = debounced(100, run);
    work.schedule();
    vi.advanceTimersByTime(100);
    work.schedule();
    let flushed = false;
    const flushing = work.flush().then(() => (flushed = true));
    await Promise.resolve();
    expect(run).toHaveBeenCalledTimes(1); // the newer write waits its turn
    finishNext();
    await vi.waitFor(() => expect(run).toHaveBeenCalledTimes(2));
    expect(flushed).toBe(false);
    finishNext();
    await flushing;
  });

  it("a flush with nothing pending or running answers at once", async () => {
    const run = vi.fn(async () => {});
    await debounced(100, run).flush();
    expect(run).not.toHaveBeenCalled();
  });
});

describe("flushBeforePageGoes", () => {
  it("registers the flush with the program's before-quit work", async () => {
    const handlers: Array<() => unknown> = [];
    const listeners = new Map<string, () => void>();
    const events = { addEventListener: (name: string, fn: () => void) => listeners.set(name, fn), removeEventListener() {} };
    vi.stubGlobal("window", { ...events, __VARNEL__: { onBeforeQuit: (fn: () => unknown) => handlers.push(fn) } });
    vi.stubGlobal("document", { ...events, visibilityState: "visible" });
    const flush = vi.fn(async () => {});
    flushBeforePageGoes(flush);
    expect(handlers).toHaveLength(1);
    await handlers[0]();
    expect(flush).toHaveBeenCalledTimes(1);
    listeners.get("pagehide")?.();
    expect(flush).toHaveBeenCalledTimes(2);
  });
});
