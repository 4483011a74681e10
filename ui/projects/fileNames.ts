// Small readers of file names: the extension, whether it names a photo, and a
// quantity written into the name ("cat x12.jpg", "12x_cat.png").

export const imageExtensions: readonly string[] = [
  "jpg", "jpeg", "png", "webp", "gif", "bmp", "heic", "heif", "avif", "tif", "tiff",
];

/** "x", "qty" or "q" with 1 to 4 digits after a separator, or digits and "x" at the start. */
export const defaultQuantityPattern = String.raw`(?:^|[ _\-(])(?:x|qty|q)\s?(\d{1,4})(?=[ _\-).]|$)|^(\d{1,4})x[ _\-]`;

/** The lower-case text after the last "." of the name's last part; "" when there is none. */
export function fileExtension(name: string): string {
  const dot = name.lastIndexOf(".");
  if (dot < 0) return "";
  const rest = name.slice(dot + 1);
  if (rest.includes("/") || rest.includes("\\")) return "";
  return rest.toLowerCase();
}

/** The name without its last extension; a name that only begins with "." keeps it. */
export function fileStem(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

export function isImageFile(name: string): boolean {
  return imageExtensions.includes(fileExtension(name));
}

/** The number of copies a file name asks for, or null when it names none. */
export function quantityFromName(name: string, pattern: string = defaultQuantityPattern): number | null {
  let base = name.slice(Math.max(name.lastIndexOf("/"), name.lastIndexOf("\\")) + 1);
  const dot = base.lastIndexOf(".");
  if (dot >= 0) base = base.slice(0, dot);
  let expression: RegExp;
  try {
    expression = new RegExp(pattern, "i");
  } catch {
    return null;
  }
  const match = expression.exec(base);
  if (!match) return null;
  const digits = match.slice(1).find((group) => group !== undefined);
  if (digits === undefined) return null;
  const quantity = Number.parseInt(digits, 10);
  return Number.isFinite(quantity) && quantity > 0 ? quantity : null;
}
