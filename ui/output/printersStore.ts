// The interface's store of printers and printer calibrations: the printer list last reported
// by the host, the saved calibration profiles, and which profile applies to a print.
import { create } from "zustand";
import { errorText } from "../app/helpers";
import { useAppStore } from "../app/store";
import { getPlatform, type PrinterEntry } from "../platform/platform";
import type { CalibrationProfile } from "./calibration";
import { isUsableCorrection } from "./calibrationMatrix";

export const PROFILES_KEY = "calibration-profiles";

/** Papers within this many mm of a profile's size count as the profile's paper. */
const PAPER_TOLERANCE_MM = 1;

export interface PrintersStore {
  printers: PrinterEntry[];
  loading: boolean;
  error: string | null;
  /** Newest saved first. */
  profiles: CalibrationProfile[];

  refresh(): Promise<void>;
  loadProfiles(): Promise<void>;
  /** Resolves once the list is stored; rejects for a profile with an unusable scale or a failed write. */
  saveProfile(profile: CalibrationProfile): Promise<void>;
  /** Resolves once the list is stored; rejects when the write fails. */
  deleteProfile(id: string): Promise<void>;
  profileFor(printer: string | null | undefined, width: number, height: number): CalibrationProfile | null;
  defaultPrinter(): string | null;
}

/** A stored entry that can be used as a profile; anything else (a damaged record) is skipped. */
function isStoredProfile(value: unknown): value is CalibrationProfile {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return false;
  const entry = value as Partial<CalibrationProfile>;
  if (typeof entry.scaleX !== "number") return false;
  return typeof entry.scaleY === "number" && isUsableCorrection({
    scaleX: entry.scaleX,
    scaleY: entry.scaleY,
    offsetX: entry.offsetX ?? 0,
    offsetY: entry.offsetY ?? 0,
  });
}

function fitsPaper(profile: CalibrationProfile, width: number, height: number): boolean {
  const near = (a: number, b: number) => Math.abs(a - b) < PAPER_TOLERANCE_MM;
  return (
    (near(profile.paperW, width) && near(profile.paperH, height)) ||
    (near(profile.paperW, height) && near(profile.paperH, width))
  );
}

export const usePrintersStore = create<PrintersStore>()((set, get) => {
  function persist(profiles: CalibrationProfile[]): Promise<void> {
    return getPlatform().writeJson(PROFILES_KEY, profiles);
  }

  return {
    printers: [],
    loading: false,
    error: null,
    profiles: [],

    async refresh() {
      set({ loading: true, error: null });
      try {
        const printers = await getPlatform().listPrinters();
        set({ printers, loading: false });
      } catch (failure) {
        set({ loading: false, error: errorText(failure) });
      }
    },

    async loadProfiles() {
      const stored = await getPlatform().readJson(PROFILES_KEY);
      const profiles = Array.isArray(stored) ? stored.filter(isStoredProfile) : [];
      set({ profiles });
    },

    saveProfile(profile) {
      if (!isUsableCorrection(profile)) {
        return Promise.reject(new Error("The calibration has an invalid scale or offset and was not saved."));
      }
      const profiles = [profile, ...get().profiles.filter((p) => p.id !== profile.id)];
      set({ profiles });
      // The list in memory stays as changed; the next change writes it again.
      return persist(profiles);
    },

    deleteProfile(id) {
      const profiles = get().profiles.filter((p) => p.id !== id);
      set({ profiles });
      return persist(profiles);
    },

    profileFor(printer, width, height) {
      const newestFirst = [...get().profiles].sort((a, b) => (b.updatedAt || 0) - (a.updatedAt || 0));
      const fitting = newestFirst.filter((p) => fitsPaper(p, width, height));
      if (printer) {
        const own = fitting.find((p) => p.printer === printer);
        if (own) return own;
      }
      return fitting.find((p) => !p.printer) ?? null;
    },

    defaultPrinter() {
      const { printers } = get();
      const chosen = useAppStore.getState().settings.defaultPrinter;
      if (chosen && printers.some((p) => p.name === chosen)) return chosen;
      return (printers.find((p) => p.isDefault) ?? printers[0])?.name ?? null;
    },
  };
});
