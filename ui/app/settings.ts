// The user's settings record, stored under the key "settings".

export type Units = "in" | "mm" | "cm";
export type PaperChoice = "letter" | "a4" | "a3";
export type Theme = "system" | "light" | "dark";

export interface PrinterPrefs {
  /** "Option=value" words passed to the print system. */
  extraOptions: string[];
  /** Resolution of sheets sent as images: 300 or 600. */
  rasterDpi: number;
}

export interface AppSettings {
  units: Units;
  defaultPaper: PaperChoice;
  theme: Theme;
  defaultDpi: number;
  jpegQuality: number;
  lowDpiWarning: number;
  defaultPrinter: string | null;
  closeToTray: boolean;
  checkForUpdates: boolean;
  showGuides: boolean;
  showSlotNumbers: boolean;
  snapToGrid: boolean;
  gridSize: number;
  favorites: string[];
  recentTemplates: string[];
  autoFillOnDrop: boolean;
  printerPrefs: Record<string, PrinterPrefs>;
  onboardingDone: boolean;
  toursSeen: string[];
  author: string;
  // Stored keys this version does not know are kept as they are.
  [key: string]: unknown;
}

export const SETTINGS_KEY = "settings";

export function defaultSettings(): AppSettings {
  return {
    units: "in",
    defaultPaper: "letter",
    theme: "system",
    defaultDpi: 300,
    jpegQuality: 0.92,
    lowDpiWarning: 200,
    defaultPrinter: null,
    closeToTray: true,
    checkForUpdates: true,
    showGuides: true,
    showSlotNumbers: false,
    snapToGrid: true,
    gridSize: 0.5,
    favorites: [],
    recentTemplates: [],
    autoFillOnDrop: true,
    printerPrefs: {},
    onboardingDone: false,
    toursSeen: [],
    author: "",
  };
}

const LETTER_REGIONS = new Set(["US", "CA", "MX", "PH", "CL", "CO", "VE"]);

/**
 * The region of a language tag ("en-US" → "US", "zh-Hant-TW" → "TW", "es-419" → "419"),
 * or null when the tag names none. Only a subtag after the language counts, so the
 * languages Catalan ("ca"), Corsican ("co") and Venda ("ve") are not read as regions.
 */
export function regionOfLanguageTag(tag: string): string | null {
  const parts = tag.split(/[-_]/);
  for (const part of parts.slice(1)) {
    if (/^[A-Za-z]{2}$/.test(part) || /^\d{3}$/.test(part)) return part.toUpperCase();
    if (part.length === 1) break; // an extension or private-use part: no region follows
  }
  return null;
}

/** The paper and units a first run starts with, by the browser's language. */
export function firstRunChoice(languageTag: string | undefined): Pick<AppSettings, "defaultPaper" | "units"> {
  const tag = languageTag || "en-US";
  const region = regionOfLanguageTag(tag);
  const letter = region ? LETTER_REGIONS.has(region) : tag.toUpperCase() === "EN";
  return letter ? { defaultPaper: "letter", units: "in" } : { defaultPaper: "a4", units: "mm" };
}

/** The stored record laid over the defaults one level deep; values are taken as they are. */
export function mergeSettings(stored: unknown): AppSettings {
  const merged = defaultSettings();
  if (stored && typeof stored === "object" && !Array.isArray(stored)) Object.assign(merged, stored);
  return merged;
}
