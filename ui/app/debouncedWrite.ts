// Work that runs a moment after the last request for it, so a burst of edits is one write,
// and store records written that way; pending work is flushed when the page goes away.
import { getPlatform } from "../platform/platform";
import { errorText } from "./helpers";
import { toast } from "./store";
import { shellBridge } from "../platform/bridge";

export interface Debounced {
  /** (Re)starts the timer; the work runs when it fires. */
  schedule(): void;
  /** Runs pending work at once; nothing to do when none is pending. */
  flush(): Promise<void>;
  /** Drops pending work without running it. */
  cancel(): void;
}

/** `run` must report its own failures: a flush answers its promise, a timer has no one to tell. */
export function debounced(delayMs: number, run: () => Promise<void>): Debounced {
  let timer: ReturnType<typeof setTimeout> | null = null;
  // The run in progress: a flush that finds nothing scheduled still waits for it, so a caller
  // about to quit or switch knows the last write has landed. Runs take turns, so an older
  // write can never land after a newer one.
  let running: Promise<void> | null = null;

  function cancel(): void {
    if (timer) clearTimeout(timer);
    timer = null;
  }

  function start(): Promise<void> {
    const previous = running;
    const current: Promise<void> = (previous ? previous.catch(() => undefined).then(run) : run()).finally(() => {
      if (running === current) running = null;
    });
    running = current;
    return current;
  }

  return {
    schedule() {
      cancel();
      timer = setTimeout(() => {
        timer = null;
        void start();
      }, delayMs);
    },
    flush() {
      if (!timer) return running ?? Promise.resolve();
      cancel();
      return start(); // after the run in progress, if any
    },
    cancel,
  };
}

export type DebouncedWrite = Omit<Debounced, "cancel">;

export function debouncedWrite(options: {
  key: string;
  delayMs: number;
  /** The value to store, read at write time. */
  value: () => unknown;
  /** Title of the error toast when the write fails. */
  failureTitle: string;
}): DebouncedWrite {
  const { schedule, flush } = debounced(options.delayMs, async () => {
    try {
      await getPlatform().writeJson(options.key, options.value());
    } catch (error) {
      // The record in memory stays as changed and is written again with the next change.
      toast("error", options.failureTitle, errorText(error));
    }
  });
  return { schedule, flush };
}

type PageEvents = Pick<EventTarget, "addEventListener" | "removeEventListener">;

/** Calls `flush` when the page is hidden or unloaded; answers the function that stops it. */
export function flushOnPageHide(
  win: PageEvents,
  doc: PageEvents & { readonly visibilityState: string },
  flush: () => Promise<void>,
): () => void {
  const onPageHide = () => void flush();
  const onVisibility = () => {
    if (doc.visibilityState === "hidden") void flush();
  };
  win.addEventListener("pagehide", onPageHide);
  doc.addEventListener("visibilitychange", onVisibility);
  return () => {
    win.removeEventListener("pagehide", onPageHide);
    doc.removeEventListener("visibilitychange", onVisibility);
  };
}

/**
 * `flushOnPageHide` on this page, when there is one (not under Node), and inside the program
 * also before it quits: the host waits for the flush before ending the process.
 */
export function flushBeforePageGoes(flush: () => Promise<void>): void {
  if (typeof window !== "undefined" && typeof document !== "undefined") flushOnPageHide(window, document, flush);
  shellBridge()?.onBeforeQuit?.(flush);
}
