// The templates the user owns, together with the built-in catalogue: the one place every
// other part looks a template up by id. The user's list is stored under "user-templates"
// with a debounced write, flushed at once when the page is hidden or the program quits.
import { create } from "zustand";
import { deepClone } from "../app/helpers";
import { toast, useAppStore } from "../app/store";
import { getPlatform } from "../platform/platform";
import { debouncedWrite, flushBeforePageGoes } from "../app/debouncedWrite";
import { builtInTemplate, builtInTemplates } from "./catalogue";
import { duplicateTemplate, type ReferenceImage, type Template } from "./template";
import { parseTemplate } from "./templateFile";
import { isRecord } from "./normalise";

export const USER_TEMPLATES_KEY = "user-templates";
const WRITE_DELAY_MS = 250;
const MAX_RECENT = 12;

export interface TemplateStore {
  loaded: boolean;
  /** Newest first; never built in. */
  user: Template[];

  load(): Promise<void>;
  all(): Template[];
  get(id: string): Template | undefined;
  save(template: Template): Template;
  remove(id: string): void;
  duplicate(id: string, name?: string): Template | null;
  importJson(raw: unknown): Template;
  toggleFavorite(id: string): void;
  markUsed(id: string): void;
}

// Stored entries that could not be read: written back as they were, after the readable ones,
// so a damaged entry is never lost by the next write.
let unreadable: unknown[] = [];

function storedReference(entry: unknown): ReferenceImage | null {
  if (!isRecord(entry) || !isRecord(entry.reference)) return null;
  const { dataUrl, opacity } = entry.reference;
  if (typeof dataUrl !== "string") return null;
  const usable = typeof opacity === "number" && Number.isFinite(opacity) && opacity !== 0;
  return { dataUrl, opacity: usable ? opacity : 0.5 };
}

function readEntry(entry: unknown): Template | null {
  try {
    const template = parseTemplate(entry, { keepId: true });
    template.reference = storedReference(entry);
    return template;
  } catch {
    return null;
  }
}

const storedList = debouncedWrite({
  key: USER_TEMPLATES_KEY,
  delayMs: WRITE_DELAY_MS,
  value: () => [...useTemplateStore.getState().user, ...unreadable],
  failureTitle: "Couldn't save templates",
});

/** Writes a pending change at once; nothing to do when none is pending. */
export function flushUserTemplates(): Promise<void> {
  return storedList.flush();
}

flushBeforePageGoes(flushUserTemplates);

function idList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((id): id is string => typeof id === "string") : [];
}

export const useTemplateStore = create<TemplateStore>()((set, get) => {
  function setUser(user: Template[]): void {
    set({ user });
    storedList.schedule();
  }

  return {
    loaded: false,
    user: [],

    async load() {
      const stored = await getPlatform().readJson(USER_TEMPLATES_KEY);
      // The program only writes a list; a single record found instead is read as a list of one.
      const entries: unknown[] = stored === null ? [] : Array.isArray(stored) ? stored : [stored];
      const user: Template[] = [];
      unreadable = [];
      for (const entry of entries) {
        const template = readEntry(entry);
        if (template) user.push(template);
        else unreadable.push(entry);
      }
      set({ user, loaded: true });
      if (unreadable.length > 0) {
        const count = unreadable.length;
        toast(
          "warning",
          "Some saved templates couldn't be read",
          `${count} saved ${count === 1 ? "template is" : "templates are"} damaged; ${count === 1 ? "it is" : "they are"} kept as stored.`,
        );
      }
    },

    all() {
      return [...get().user, ...builtInTemplates()];
    },

    get(id) {
      return get().user.find((template) => template.id === id) ?? builtInTemplate(id);
    },

    save(template) {
      let copy = deepClone(template);
      // A built-in template is never changed: saving it makes the user's own copy.
      if (copy.builtIn) copy = duplicateTemplate(copy, copy.name);
      copy.updatedAt = Date.now();
      const user = get().user;
      const index = user.findIndex((t) => t.id === copy.id);
      setUser(index >= 0 ? user.map((t, i) => (i === index ? copy : t)) : [copy, ...user]);
      return copy;
    },

    remove(id) {
      const user = get().user;
      if (!user.some((t) => t.id === id)) return;
      setUser(user.filter((t) => t.id !== id));
    },

    duplicate(id, name) {
      const template = get().get(id);
      if (!template) return null;
      const copy = duplicateTemplate(template, name);
      setUser([copy, ...get().user]);
      return copy;
    },

    importJson(raw) {
      const template = parseTemplate(raw);
      setUser([template, ...get().user]);
      return template;
    },

    toggleFavorite(id) {
      const { settings, updateSettings } = useAppStore.getState();
      const current = idList(settings.favorites);
      const favorites = current.includes(id) ? current.filter((f) => f !== id) : [id, ...current];
      updateSettings({ favorites });
    },

    markUsed(id) {
      const { settings, updateSettings } = useAppStore.getState();
      const current = idList(settings.recentTemplates);
      if (current[0] === id) return;
      const recentTemplates = [id, ...current.filter((r) => r !== id)].slice(0, MAX_RECENT);
      updateSettings({ recentTemplates });
    },
  };
});
