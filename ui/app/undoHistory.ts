// Undo steps shared by the editors: bounded lists of earlier and undone values, and the rule
// that joins rapid edits of the same kind (dragging a slider, typing a name) into one step.

/** Edits with the same key less than this far apart are one undo step. */
export const COALESCE_WINDOW_MS = 1000;

/** `past` with `value` appended, keeping the newest `limit`. */
export function pushPast<T>(past: readonly T[], value: T, limit: number): T[] {
  const next = [...past, value];
  return next.length > limit ? next.slice(next.length - limit) : next;
}

/** `future` with `value` put first, keeping the next `limit`. */
export function pushFuture<T>(future: readonly T[], value: T, limit: number): T[] {
  return [value, ...future].slice(0, limit);
}

export interface Coalescer {
  /**
   * Notes an edit made at `now` and answers whether it joins the step of the one before: same
   * key, less than the window after it. An edit without a key ends the run.
   */
  edit(key: string | undefined, now: number): boolean;
  /** Ends the run (undo, redo, another document). */
  clear(): void;
}

export function createCoalescer(windowMs = COALESCE_WINDOW_MS): Coalescer {
  let last: { key: string; at: number } | null = null;
  return {
    edit(key, now) {
      const joins = key !== undefined && last !== null && last.key === key && now - last.at < windowMs;
      last = key === undefined ? null : { key, at: now };
      return joins;
    },
    clear() {
      last = null;
    },
  };
}
