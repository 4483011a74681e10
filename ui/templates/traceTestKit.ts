// Small fixtures shared by the tracer's tests: masks drawn as text and content adjustments.
import type { ContentAdjust } from "./traceTypes";

/** A mask from rows of "#" (set) and "." (unset). */
export function maskFromRows(...rows: string[]): { m: Uint8Array; w: number; h: number } {
  const w = rows[0].length;
  const m = new Uint8Array(w * rows.length);
  rows.forEach((row, y) => [...row].forEach((c, x) => (m[y * w + x] = c === "#" ? 1 : 0)));
  return { m, w, h: rows.length };
}

/** The mask as rows of "#" and ".". */
export function rowsOfMask(m: Uint8Array, w: number): string[] {
  const out: string[] = [];
  for (let i = 0; i < m.length; i += w) out.push([...m.subarray(i, i + w)].map((v) => (v ? "#" : ".")).join(""));
  return out;
}

/** An upright, unmirrored, unzoomed adjustment with the changes given. */
export function contentAdjust(partial: Partial<ContentAdjust> = {}): ContentAdjust {
  return { zoom: 1, rotation: 0, flipH: false, flipV: false, ...partial };
}
