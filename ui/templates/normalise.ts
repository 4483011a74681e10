// Field readers shared by the record normalisers: every stored or imported value passes
// through one of these, so a bad field falls back to its default instead of failing.

/** A number, or a text read as its leading decimal number, clamped to [min, max]; the default when not finite. */
export function clampNumber(value: unknown, fallback: number, min = -1e6, max = 1e6): number {
  const n = typeof value === "number" ? value : typeof value === "string" ? parseFloat(value) : NaN;
  return Number.isFinite(n) ? Math.min(max, Math.max(min, n)) : fallback;
}

/** A text cut to its first `max` characters, else the default. */
export function clampText(value: unknown, fallback: string, max = 500): string {
  return typeof value === "string" ? value.slice(0, max) : fallback;
}

export function boolOr(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

const COLOUR = /^#[0-9a-f]{3,8}$/i;

/** "#" and 3 to 8 hexadecimal digits, else the default. */
export function colourOr<T>(value: unknown, fallback: T): string | T {
  return typeof value === "string" && COLOUR.test(value) ? value : fallback;
}

/** A plain record (not null, not a list). */
export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
