// A store record written to the key-value store a moment after the last change, so a
// burst of edits is one write; pending writes are flushed when the page goes away.
import { getPlatform } from "../platform/platform";
import { errorText } from "./helpers";
import { toast } from "./store";

export interface DebouncedWrite {
  /** (Re)starts the timer; the record is read when it fires. */
  schedule(): void;
  /** Writes a pending change at once; nothing to do when none is pending. */
  flush(): Promise<void>;
}

export function debouncedWrite(options: {
  key: string;
  delayMs: number;
  /** The value to store, read at write time. */
  value: () => unknown;
  /** Title of the error toast when the write fails. */
  failureTitle: string;
}): DebouncedWrite {
  let timer: ReturnType<typeof setTimeout> | null = null;

  async function writeNow(): Promise<void> {
    try {
      await getPlatform().writeJson(options.key, options.value());
    } catch (error) {
      // The record in memory stays as changed and is written again with the next change.
      toast("error", options.failureTitle, errorText(error));
    }
  }

  return {
    schedule() {
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        void writeNow();
      }, options.delayMs);
    },
    flush() {
      if (!timer) return Promise.resolve();
      clearTimeout(timer);
      timer = null;
      return writeNow();
    },
  };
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
